#pragma once

#include <QString>

#include "text/RegionalSettings.h"

struct PendingItem;

// An item as the operator's lists show it: "1,5 x Chopp 300ml", the quantity
// written as the kitchen ticket writes it (mask "0.##", the regional decimal
// separator), the name trimmed.
QString ItemText(const PendingItem& item, const RegionalSettings& rs);
