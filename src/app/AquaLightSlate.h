#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

class QApplication;

// The program's window style "Aqua Light Slate": light slate surfaces, aqua
// accents on focus, selection and buttons. Carried in the program as a style
// sheet and applied to the whole application, so every window and message box
// wears it.
namespace AquaLightSlate {

QString styleSheet();

// Sets the Fusion base style (same look on every desktop), the matching
// palette, the window font and the style sheet.
void apply(QApplication& app);

// A font of the first family of the list that is installed (the designed
// family first, then its look-alikes), at a size in pixels.
QFont font(const QStringList& families, int pixelSize, bool bold = false);

// The designed fonts and their stand-ins on machines without them.
QFont arial(int pixelSize, bool bold = false); // Liberation Sans is its metric twin
QFont bookman(int pixelSize, bool bold = false); // URW Bookman, else a serif
QFont windowFont(); // MS Sans Serif 8 points (11 px)

} // namespace AquaLightSlate
