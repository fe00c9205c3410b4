#pragma once

#include <functional>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "config/SupportLog.h"
#include "relay/RelayNotices.h"

// What the "Avisos" window lists, without the window: kitchen tickets whose
// output failed, print jobs that have not printed, and settings values the
// relay refused or cut, each kind under its own heading. A notice stays
// until the operator dismisses the whole list.
//
// The same output failure again (a ticket tried anew after its pause) counts
// its attempts on its line; the same settings problem again counts how many
// times it was met. Every new notice is written to the log with a short
// hash of its key, so the notices of the day can be read back after a
// restart (restore) and a repeat still finds its line.
class NoticeBoard {
public:
    enum class Section { Output, Jobs, Settings };

    // A print job that has not printed, as the job following tells it: its
    // key (title and reason) and its line.
    struct JobNotice {
        QString key;
        QString line;
    };

    struct Group {
        Section section;
        QString heading;
        QStringList lines;
    };

    // log receives (kind, text) of every record to keep; may be empty.
    using Log = std::function<void(const QString& kind, const QString& text)>;
    explicit NoticeBoard(Log log = {});

    // Each returns true when the notice is new (the window comes up for it)
    // and false for a repeat of one listed.
    bool outputFailed(const OutputFailure& failure);
    bool settingsProblem(const QString& message, const QDateTime& when);
    // The jobs that have not printed now, as a whole. Jobs dismissed stay
    // off until their reason changes; a dismissed job no longer reported is
    // forgotten. Returns true when a job is listed that was not before.
    bool setJobs(const QList<JobNotice>& jobs);
    // True when setJobs last changed what is listed.
    bool jobsChanged() const { return m_jobsChanged; }

    // Empties the list; jobs listed now stay off it (see setJobs).
    void dismissAll();

    // Lists again the notices of the log records given (the day's, oldest
    // first) that came after the last dismissal. Nothing is logged.
    void restore(const QList<SupportLog::Record>& records);

    // The groups that have lines, in the order: failed outputs, jobs,
    // settings.
    QList<Group> groups() const;
    // Every line, in the order of groups().
    QStringList lines() const;
    bool isEmpty() const { return lines().isEmpty(); }

    static QString heading(Section section);

private:
    struct Notice {
        Section section;
        QString hash;
        QString line;
        int count = 1;
    };

    bool add(Section section, const QString& key, const QString& line);
    static QString hashOf(const QString& key);
    static QString sectionWord(Section section);

    Log m_log;
    QList<Notice> m_notices; // failed outputs, settings, jobs read back from the log
    QList<JobNotice> m_jobs; // print jobs not printed, as last told
    QStringList m_dismissedJobKeys;
    bool m_jobsChanged = false;
};
