#pragma once

#include <QString>

// The establishment's name printed on kitchen tickets and bills: line 0 of
// empresa.INI in the settings folder, as read (blanks kept). Empty when the
// file is missing or cannot be read: the name only decorates the documents.
QString ReadEstablishmentName();
