#pragma once

#include <QByteArray>
#include <QString>

// No real settings file comes near this size; a larger one is refused rather
// than read into memory before every ticket.
inline constexpr qint64 kMaxSettingsFileBytes = 1024 * 1024;

// The bytes of a settings file, read only when it is a regular file (a link to
// one counts) of at most kMaxSettingsFileBytes. The file is opened without
// blocking, so a pipe or device put in its place can neither hold the reader
// up nor feed it without end: it is refused.
struct SettingsFileBytes {
    enum class Status {
        Missing, // no such file (or a folder of that name)
        Read, // bytes holds the file
        Refused, // refusal says why, in the operator's words
    };

    Status status = Status::Missing;
    QByteArray bytes;
    QString refusal;
    // Of the file read: its owner's user id and its permission bits (for the
    // files that must be private); 0 where the system has none.
    uint ownerId = 0;
    uint permissions = 0;

    // Throws FileError when a regular file of an acceptable size cannot be
    // opened or read.
    static SettingsFileBytes read(const QString& path);
};

// "<file>: <text>", the file named as it is in the folder.
QString SettingsFileNotice(const QString& path, const QString& text);
