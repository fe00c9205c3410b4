#pragma once

#include <QString>
#include <QStringList>

#include "output/OutputChannels.h"

// The print buffer: the lines of the kitchen ticket or bill being produced and
// the font they print in. Each document clears and fills it; it keeps the
// last document until the next one.
struct PrintDocument {
    QStringList lines;
    PrintFont font;

    // The lines joined with CR LF, as the viewer receives them.
    QString text() const { return lines.join(QStringLiteral("\r\n")); }
};
