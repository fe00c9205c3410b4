#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// A print job the relay handed to the print system, with what the operator
// needs to know to act on it.
struct WatchedJob {
    QString title; // the job's unique title
    QString queue; // the queue it went to
    int jobId = 0;
    QString printerAsked; // the destination text the relay printed to
    bool defaultPrinter = false; // no queue has that name: it went to the default one
    QString tableKey;
    QString waiter;
    int slot = -1; // -1 for a bill
    QStringList items;
    QDateTime sent;
};

// A watched job that has not printed, and why, in the operator's words.
struct JobProblem {
    WatchedJob job;
    QString reason;
};

// Follows the jobs the relay sent until they have printed, without holding
// the relay: the window polls it on a timer of its own. A job not completed
// within 30 s, a stopped or paused queue, a queue that rejects jobs, a job
// that was cancelled or aborted, and a ticket that went to the default
// printer because its printer does not exist are problems; a job drops from
// the list once it has completed (a default-printer job after a while, once
// seen).
class JobWatcher {
public:
    void watch(const WatchedJob& job);

    // Asks the print system about every watched job and returns the problems
    // now. Completed jobs are dropped.
    QList<JobProblem> poll(const QDateTime& now);

    int watching() const { return static_cast<int>(m_jobs.size()); }

private:
    QList<WatchedJob> m_jobs;
};
