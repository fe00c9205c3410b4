#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The code page the system is deployed with: settings files, port files, raw
// printer jobs and database texts are Windows-1252 bytes.
namespace Windows1252 {

// Bytes to Unicode. The five bytes the code page leaves undefined map to the
// control characters of the same number, as Windows does.
QString decode(const QByteArray& bytes);

// Unicode to bytes; a character the code page cannot hold becomes "?".
QByteArray encode(const QString& text);

// The lines as a text file of the code page: each line encoded and ended by
// CR LF, the last one included.
QByteArray encodeLines(const QStringList& lines);

} // namespace Windows1252
