#pragma once

#include <QString>
#include <QStringList>

// A settings file held as a list of lines, addressed by index from 0.
class LineList {
public:
    enum class Encoding { Ansi, Utf8, Utf16LE, Utf16BE };

    // When the file exists, replaces every line with the file's lines and
    // returns true; when it does not, keeps the lines held and returns false.
    // A file that exists but cannot be read throws FileError.
    bool load(const QString& path);

    // Line i, or empty text when there is no such line.
    QString line(int index) const;
    int count() const { return static_cast<int>(m_lines.size()); }
    const QStringList& lines() const { return m_lines; }

    void clear() { m_lines.clear(); }
    void add(const QString& text) { m_lines.append(text); }

    // Writes every line ended by CR LF, replacing the file, in the encoding
    // last read (Windows-1252 without a byte-order mark when never read).
    // Throws FileError when the file cannot be written.
    void save(const QString& path) const;

    Encoding encoding() const { return m_encoding; }

private:
    QStringList m_lines;
    Encoding m_encoding = Encoding::Ansi;
};
