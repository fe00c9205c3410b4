#pragma once

#include <QString>

#include "text/RegionalSettings.h"

// The account number in the form the tablets store it: the cleaned text, as six
// digits with leading zeros when it reads as a number (12 gives 000012,
// 1234567 stays whole), else trimmed.
QString TableKey(const QString& accountNumber, const RegionalSettings& rs);
