#pragma once

#include <QString>
#include <QStringList>

// Writes the lines to the path (a printer port, a share or a plain file) as a
// Windows-1252 text file, each line followed by CR LF, creating the file or
// replacing its content. A path may be a regular file, a FIFO or a character
// device; a folder, a socket or anything else is refused. The path is opened
// without waiting, so a FIFO or device that nobody reads fails at once; the
// write itself waits for the reader as long as it takes (run it with a
// deadline: RunAside). Throws OutputError naming the path and the reason when
// the path is empty, of the wrong kind, or cannot be opened or written.
void PrintToPort(const QString& path, const QStringList& lines);

