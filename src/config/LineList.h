#pragma once

#include <functional>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "config/SettingsFileBytes.h"

// Tells the operator about a settings value that was refused or cut; the text
// names the file and the line ("setup.INI, linha 2: ...").
using SettingsNotice = std::function<void(const QString& message)>;

// A settings file held as a list of lines, addressed by index from 0.
class LineList {
public:
    enum class Encoding { Ansi, Utf8, Utf16LE, Utf16BE };

    // When the file exists, replaces every line with the file's lines and
    // returns true; when it does not, keeps the lines held and returns false.
    // A file that exists but cannot be read throws FileError.
    //
    // Only a regular file (or a link to one) of at most kMaxSettingsFileBytes
    // is read, opened without blocking (SettingsFileBytes). Anything else is
    // refused, told through notice (when given) in words that name the file:
    // the lines held stay, and the result says whether they are worth using,
    // true when they came from an earlier read or were set here, false when
    // there are none (the reader's defaults apply).
    bool load(const QString& path, const SettingsNotice& notice = {});

    // As load, but leaves the lines as they are when the file has not changed
    // since this list last loaded it (same path, size, modification and status
    // change times), so that a file read before every ticket costs only a look
    // at its times while it stays the same. A file modified less than two
    // seconds before it was read is read again all the same, since a change
    // right after the read could leave the same times; so is any file after
    // the lines were changed here (clear, add). Saving gives the file new
    // times, so the next refresh reads what was saved.
    bool refresh(const QString& path, const SettingsNotice& notice = {});

    // Line i, or empty text when there is no such line.
    QString line(int index) const;
    int count() const { return static_cast<int>(m_lines.size()); }
    const QStringList& lines() const { return m_lines; }

    void clear()
    {
        m_lines.clear();
        m_stamp = {};
        m_held = true;
    }
    void add(const QString& text)
    {
        m_lines.append(text);
        m_stamp = {};
        m_held = true;
    }

    // Writes every line ended by CR LF, in the encoding last read
    // (Windows-1252 without a byte-order mark when never read), to a new file
    // in the same folder that then takes the old one's place: a crash leaves
    // the old file or the new one, never half of one. A link at the path is
    // replaced by the file, never written through; the file keeps the old
    // one's permissions (and owner, where the writer may set it). Throws
    // FileError when the file cannot be written.
    void save(const QString& path) const;

    Encoding encoding() const { return m_encoding; }

private:
    // What a file looked like when it was last loaded into the list.
    struct Stamp {
        QString path;
        qint64 size = -1;
        QDateTime modified;
        QDateTime changed;
        bool trusted = false; // the times tell any later change apart
    };
    static Stamp stampOf(const QString& path);

    QStringList m_lines;
    Encoding m_encoding = Encoding::Ansi;
    Stamp m_stamp;
    bool m_held = false; // the lines came from a file read or were set here
};

// "<file>, linha <index + 1>: <text>": lines are counted from 1 for people.
QString SettingsLineNotice(const QString& fileName, int index, const QString& text);

// A settings value as a notice quotes it: up to 20 characters, then "...".
QString QuotedSettingsValue(const QString& value);

// The text cut to its first maxLength characters, for a settings line printed
// on a document that has room for no more. A cut is told through notice
// (when given) in the words "<what> com <n> caracteres; impressos só os
// primeiros <maxLength>".
QString CutSettingsLine(const QString& text, int maxLength, const QString& fileName, int index,
    const QString& what, const SettingsNotice& notice);
