// Statements of the relay journal's exactly-once work on the tablets' queue
// and the suite: rows addressed by their row key, ids drawn as one block, and
// the look-ups that tell whether an interrupted step already took effect.
#include "db/Statements.h"

#include "db/Schema.h"
#include "text/Formatting.h"

namespace Statements {

namespace {

const QString kKeyedColumns
    = QStringLiteral("select rdb$db_key as ROW_KEY, rdb$record_version as ROW_VERSION, mesa.*");

QString rowKeyLiteral(const QString& rowKey)
{
    // Only hex digits get into the statement: the key comes from the server,
    // but the statement must not depend on that.
    QString hex;
    for (QChar c : rowKey)
        if (c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')))
            hex.append(c);
    return QStringLiteral("x'") + hex + QLatin1Char('\'');
}

QString idList(const QList<int>& ids)
{
    QStringList parts;
    parts.reserve(ids.size());
    for (int id : ids)
        parts.append(QString::number(id));
    return parts.join(QLatin1Char(','));
}

} // namespace

QStringList pendingItemsKeyed(const QString& tableKey, int slot, const QString& waiterCode)
{
    QStringList lines = pendingItems(tableKey, slot, waiterCode);
    lines[0].replace(0, int(sizeof "select *") - 1, kKeyedColumns);
    return lines;
}

QStringList closeRequestsKeyed()
{
    QStringList lines = closeRequests();
    lines[0].replace(0, int(sizeof "select *") - 1, kKeyedColumns);
    return lines;
}

QStringList pendingRowsKeyed(const QStringList& tableKeys)
{
    QStringList lines = pendingProbe(tableKeys);
    lines[0].replace(QStringLiteral("select distinct mesa, imp, vend from mesa"),
        kKeyedColumns + QStringLiteral(" from mesa"));
    return lines;
}

// A statement on one queue row by its id (the given statement's text) or, for
// a row without id, by "id is null"; then by its row key and, when it was
// read, its record version.
static QStringList byRowKey(QString text, const QueueRow& row)
{
    if (!row.id)
        text.replace(QStringLiteral("id = '0'"), QStringLiteral("id is null"));
    text += QStringLiteral(" and rdb$db_key = ") + rowKeyLiteral(row.rowKey);
    if (row.version)
        text += QStringLiteral(" and rdb$record_version = ") + QString::number(*row.version);
    return { text };
}

QStringList markItemKeyed(const QueueRow& row)
{
    return byRowKey(markItem(row.id.value_or(0)).join(QLatin1Char(' ')), row);
}

QStringList markItemsCounted(const QList<QueueRow>& rows)
{
    QStringList lines { QStringLiteral("EXECUTE BLOCK RETURNS (MARKED INTEGER) AS BEGIN"),
        QStringLiteral("MARKED = 0;") };
    for (const auto& row : rows) {
        lines.append(markItemKeyed(row).join(QLatin1Char(' ')) + QLatin1Char(';'));
        lines.append(QStringLiteral("MARKED = MARKED + ROW_COUNT;"));
    }
    lines.append(QStringLiteral("SUSPEND;"));
    lines.append(QStringLiteral("END"));
    return lines;
}

QStringList deleteRequestKeyed(const QueueRow& row)
{
    return byRowKey(deleteRequest(row.id.value_or(0)).join(QLatin1Char(' ')), row);
}

QStringList nextMesaIds(int count)
{
    return { QStringLiteral("SELECT GEN_ID(MESA,%1) AS teste FROM GeraID ").arg(count) };
}

QStringList suiteItemsWithIds(const QList<int>& ids)
{
    return { QStringLiteral("select ID from mesa where ID in (") + idList(ids) + QLatin1Char(')') };
}

QStringList monitorRowsForIds(const QList<int>& ids)
{
    return { QStringLiteral("select IDMESA from cozinha2 where IDMESA in (") + idList(ids)
        + QLatin1Char(')') };
}

} // namespace Statements
