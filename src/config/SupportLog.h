#pragma once

#include <functional>

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The program's log for the support technician: one text file a day,
// "zelbor-tablet-<yyyy-MM-dd>.log" in the folder "registro" of the settings
// folder, UTF-8, one record a line:
//
//   2024-05-01 20:15:03.120 [ciclo] text of the record
//
// A line break inside a record's text is written as "\n" and a backslash as
// "\\", so every record stays one line and reads back as written. Files
// older than kKeepDays are deleted when a log is opened and at the first
// record of each day. Texts registered as secrets (the database password)
// never reach the file. Writing never throws: a log that cannot be written
// must not stop the relay; the first failure is told on stderr.
class SupportLog {
public:
    static constexpr int kKeepDays = 30;

    // One record as read back.
    struct Record {
        QDateTime when;
        QString kind;
        QString text;
    };

    // The log in <folder>/registro. now gives the time of each record
    // (the local clock unless a test sets another).
    explicit SupportLog(
        const QString& settingsFolder,
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); });

    // The folder of the log files and the file of a day.
    QString folder() const { return m_folder; }
    QString fileOf(const QDate& day) const;

    // A text replaced by "***" wherever it appears in a record.
    void addSecret(const QString& secret);

    // Appends one record to the file of today.
    void write(const QString& kind, const QString& text);

    // The records of a day, oldest first; empty when there is no file.
    QList<Record> records(const QDate& day) const;

    // Deletes the files of days more than kKeepDays before today.
    void prune(const QDate& today) const;

    // The log the program writes to, when one is installed (main sets it up;
    // tests may install their own). Records given while none is installed
    // are dropped.
    static void install(SupportLog* log);
    static SupportLog* installed();
    // Writes to the installed log, if any.
    static void note(const QString& kind, const QString& text);

    // A record's text as stored in the file and back.
    static QString escape(const QString& text);
    static QString unescape(const QString& stored);

private:
    QString redact(const QString& text) const;

    QString m_folder;
    std::function<QDateTime()> m_now;
    QStringList m_secrets;
    QDate m_prunedOn;
    bool m_failureTold = false;
};

// The kinds of record the program writes.
namespace LogKind {
inline const QString kStart = QStringLiteral("inicio"); // the program started
inline const QString kStop = QStringLiteral("fim"); // the program ended
inline const QString kDatabase = QStringLiteral("banco"); // which database is in use
inline const QString kCycle = QStringLiteral("ciclo"); // a cycle failed, relaying came back
inline const QString kSetAside = QStringLiteral("separado"); // a ticket or bill set aside
inline const QString kReleased = QStringLiteral("liberado"); // a set-aside one went through
inline const QString kNotice = QStringLiteral("aviso"); // a notice of the "Avisos" window
inline const QString kNoticesDismissed = QStringLiteral("avisos-dispensados");
inline const QString kSettings = QStringLiteral("configuracao"); // a refused settings value
inline const QString kReprint = QStringLiteral("reimpressao");
inline const QString kDismissed = QStringLiteral("dispensado"); // a problem taken off the list
inline const QString kPrinters = QStringLiteral("impressoras"); // the print system's queues changed
inline const QString kError = QStringLiteral("erro"); // another error shown to the operator
} // namespace LogKind
