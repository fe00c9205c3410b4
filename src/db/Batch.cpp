#include "db/Batch.h"

#include "db/Query.h"

namespace {

// The server takes statements of up to 64 KB; blocks stay well below, in
// bytes of the code page the texts travel in (one byte a character).
constexpr qsizetype kBlockText = 32000;
constexpr int kBlockStatements = 100;

} // namespace

Batch::Batch(const QStringList& statements)
{
    QStringList current;
    qsizetype size = 0;
    for (const QString& statement : statements) {
        if (!current.isEmpty()
            && (size + statement.size() + 2 > kBlockText || current.size() >= kBlockStatements)) {
            m_blocks.append(current);
            current.clear();
            size = 0;
        }
        current.append(statement);
        size += statement.size() + 2;
    }
    if (!current.isEmpty())
        m_blocks.append(current);
}

void Batch::run(int block, Query& query, Transaction& tx) const
{
    const QStringList& statements = m_blocks.at(block);
    if (statements.size() == 1) {
        query.setSql({ statements.first() });
        query.execute(tx);
        return;
    }
    QStringList lines { QStringLiteral("EXECUTE BLOCK AS BEGIN") };
    for (const QString& statement : statements)
        lines.append(statement + QLatin1Char(';'));
    lines.append(QStringLiteral("END"));
    query.setSql(lines);
    query.execute(tx);
}
