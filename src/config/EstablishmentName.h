#pragma once

#include <QString>

#include "config/LineList.h"

// The longest establishment name printed: tickets and bills are 37 columns
// wide, and a name a little longer still goes on one printed line.
inline constexpr int kMaxEstablishmentNameLength = 40;

// The establishment's name printed on kitchen tickets and bills: line 0 of
// empresa.INI in the settings folder, as read (blanks kept), cut to its first
// 40 characters (the cut told through notice, when given). Empty when the
// file is missing, refused (told through notice) or cannot be read: the name
// only decorates the documents.
QString ReadEstablishmentName(const SettingsNotice& notice = {});
