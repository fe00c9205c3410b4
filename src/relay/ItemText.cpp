/*
 * Builds an item's list text: the quantity by mask "0.##", then " x ", then the trimmed name.
 */
#include "relay/ItemText.h"

#include "relay/PendingItem.h"
#include "text/Formatting.h"

QString ItemText(const PendingItem& item, const RegionalSettings& rs)
{
    return QStringLiteral("%1 x %2").arg(
        FormatNumber(QStringLiteral("0.##"), item.quant, rs), TrimText(item.nomep));
}
