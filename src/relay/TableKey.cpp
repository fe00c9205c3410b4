/*
 * Cleans the account number; a numeric one gets at least six digits, anything else is trimmed.
 */
#include "relay/TableKey.h"

#include "text/Formatting.h"

QString TableKey(const QString& accountNumber, const RegionalSettings& rs)
{
    const QString cleaned = CleanText(accountNumber);
    if (const auto number = ReadNumber(cleaned, rs))
        return FormatNumber(QStringLiteral("000000"), *number, rs);
    return TrimText(cleaned);
}
