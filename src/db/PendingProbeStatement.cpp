#include "db/Statements.h"

#include "output/Formatting.h"

namespace Statements {

QStringList pendingProbe(const QStringList& tableKeys)
{
    QStringList quoted;
    quoted.reserve(tableKeys.size());
    for (const QString& key : tableKeys)
        quoted.append(SqlQuote(key));
    // The server compares mesa and imp exactly as the item select does.
    return { QStringLiteral("select distinct mesa, imp, vend from mesa where COZINHA = ")
        + SqlQuote(QStringLiteral("9"))
        + QStringLiteral(" and imp in ('0','1','2','3','4','5') and mesa in (")
        + quoted.join(QLatin1Char(',')) + QLatin1Char(')') };
}

} // namespace Statements
