#pragma once

#include <QString>
#include <QStringList>

// Writes the lines to the path (a printer port, a share or a plain file) as a
// Windows-1252 text file, each line followed by CR LF, creating the file or
// replacing its content. Throws OutputError naming the path and the system's
// reason when the path is empty or cannot be opened or written.
void PrintToPort(const QString& path, const QStringList& lines);
