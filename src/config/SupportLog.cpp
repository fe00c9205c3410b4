/*
 * Writes and reads the daily support log files in the settings folder's "registro" folder. write
 * takes the time from the clock it was given, prunes old files once for each new date, hides
 * registered secrets, escapes the text onto one line and appends it. records parses the same line
 * format back and unescapes it. A single process-wide pointer set by install lets note write from
 * anywhere; nothing is written while the pointer is null.
 */
#include "config/SupportLog.h"

#include <cstdio>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Not owned here: install only stores the pointer, so the log must outlive every call to note.
SupportLog* s_installed = nullptr;

const QString kFilePrefix = QStringLiteral("zelbor-tablet-");
const QString kFileSuffix = QStringLiteral(".log");
const QString kDayFormat = QStringLiteral("yyyy-MM-dd");
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz");

} // namespace

SupportLog::SupportLog(const QString& settingsFolder, std::function<QDateTime()> now)
    : m_folder(QDir(settingsFolder).filePath(QStringLiteral("registro")))
    , m_now(std::move(now))
{
}

QString SupportLog::fileOf(const QDate& day) const
{
    return QDir(m_folder).filePath(kFilePrefix + day.toString(kDayFormat) + kFileSuffix);
}

void SupportLog::addSecret(const QString& secret)
{
    // Empty texts and repeats are not added.
    if (!secret.isEmpty() && !m_secrets.contains(secret))
        m_secrets.append(secret);
}

QString SupportLog::redact(const QString& text) const
{
    QString out = text;
    for (const QString& secret : m_secrets)
        out.replace(secret, QStringLiteral("***"), Qt::CaseInsensitive);
    return out;
}

QString SupportLog::escape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // A text "a<line break>b\c" is stored as "a\nb\\c".
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else
            out += c;
    }
    return out;
}

QString SupportLog::unescape(const QString& stored)
{
    QString out;
    out.reserve(stored.size());
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const QChar c = stored[i];
        // A backslash at the very end is kept as it is; after any other backslash the next
        // character is taken literally unless it is n or r, so "\\" reads back as "\".
        if (c != QLatin1Char('\\') || i + 1 == stored.size()) {
            out += c;
            continue;
        }
        const QChar next = stored[++i];
        if (next == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (next == QLatin1Char('r'))
            out += QLatin1Char('\r');
        else
            out += next;
    }
    return out;
}

void SupportLog::write(const QString& kind, const QString& text)
{
    const QDateTime when = m_now();
    // m_prunedOn starts as an invalid date, so the first write of each object prunes, and so does
    // the first write after the date changes.
    if (m_prunedOn != when.date()) {
        m_prunedOn = when.date();
        prune(when.date());
    }
    const QString line = when.toString(kTimeFormat) + QStringLiteral(" [") + kind + QStringLiteral("] ")
        + escape(redact(text)) + QLatin1Char('\n');
    // Made on every write, so a folder removed meanwhile is recreated.
    QDir().mkpath(m_folder);
    QFile file(fileOf(when.date()));
    // Several users may run the program in turn on one settings folder.
    const bool fresh = !file.exists();
    if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        if (fresh)
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther);
        if (file.write(line.toUtf8()) >= 0 && file.flush())
            return;
    }
    // Only the first failure of this object is reported; later ones are silent.
    if (!m_failureTold) {
        m_failureTold = true;
        std::fprintf(stderr, "zelbor-tablet: cannot write the log %s: %s\n", qPrintable(file.fileName()),
            qPrintable(file.errorString()));
    }
}

QList<SupportLog::Record> SupportLog::records(const QDate& day) const
{
    QList<Record> out;
    QFile file(fileOf(day));
    if (!file.open(QIODevice::ReadOnly))
        return out;
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}) \\[([^\\]]*)\\] ?(.*)$"));
    QList<QByteArray> lines = file.readAll().split('\n');
    // After the last line break: nothing, or a record cut by a crash.
    lines.removeLast();
    for (const QByteArray& raw : lines) {
        const QRegularExpressionMatch m = pattern.match(QString::fromUtf8(raw));
        if (!m.hasMatch())
            continue; // not a record of this log
        out.append(Record {
            QDateTime::fromString(m.captured(1), kTimeFormat), m.captured(2), unescape(m.captured(3)) });
    }
    return out;
}

void SupportLog::prune(const QDate& today) const
{
    const QDir dir(m_folder);
    const QStringList files = dir.entryList({ kFilePrefix + QLatin1Char('*') + kFileSuffix }, QDir::Files);
    for (const QString& name : files) {
        // The text between prefix and suffix; a name that is not a date gives an invalid QDate and
        // the file is kept.
        const QDate day = QDate::fromString(
            name.mid(kFilePrefix.size(), name.size() - kFilePrefix.size() - kFileSuffix.size()), kDayFormat);
        // With kKeepDays at 30, a file from 31 days before today is removed and one from 30 days
        // before is kept.
        if (day.isValid() && day.daysTo(today) > kKeepDays)
            QFile::remove(dir.filePath(name));
    }
}

void SupportLog::install(SupportLog* log)
{
    s_installed = log;
}

SupportLog* SupportLog::installed()
{
    return s_installed;
}

void SupportLog::note(const QString& kind, const QString& text)
{
    if (s_installed)
        s_installed->write(kind, text);
}
