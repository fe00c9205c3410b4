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

// What the print system told of a job at one look.
enum class WatchedJobState {
    Unknown, // not asked, or the print system did not answer
    Pending,
    Held,
    Processing,
    Stopped,
    Cancelled,
    Aborted,
    Completed,
    Missing, // the print system no longer knows the job
};

// What the print system told of a queue at one look.
struct WatchedQueueState {
    bool known = false; // the print system answered (exists tells whether the queue is there)
    bool exists = true;
    bool stopped = false; // printer-state "stopped" (disabled or paused)
    bool accepting = true; // printer-is-accepting-jobs
    QStringList reasons; // printer-state-reasons keywords
};

// Follows the jobs the relay sent until they have printed, without holding
// the relay: the window polls it on a timer of its own. A job not completed
// within 30 s, a stopped or paused queue, a queue that rejects jobs, a job
// that was cancelled or aborted, and a ticket that went to the default
// printer because its printer does not exist are problems; a job drops from
// the list once it has completed (a default-printer job after a while, once
// seen).
//
// How long what is listed stays:
// - a job that has not printed stays while the print system holds it
//   unfinished, whatever the reason, and drops as soon as it has completed;
// - a job that went to the default printer stays until it has completed and
//   60 s more have passed since it was first seen completed, so that the
//   operator sees where the paper came out even when it printed at once;
// - a job cancelled, aborted or gone from the print system can never print;
//   it stays 10 minutes from when that was first seen, then drops;
// - a job whose id the channel did not know (0) cannot be followed: it counts
//   as completed at the first poll.
//
// Each poll asks the print system once for all watched jobs (IPP Get-Jobs
// with their ids) and once per queue that holds an unfinished one (IPP
// Get-Printer-Attributes), not once per job.
class JobWatcher {
public:
    static constexpr int kPrintWithinSeconds = 30;
    static constexpr int kDefaultPrinterKeptSeconds = 60;
    static constexpr int kEndedKeptSeconds = 10 * 60;

    void watch(const WatchedJob& job);
    // Stops following the jobs of that title: cancelled on purpose, they
    // are no problem.
    void forget(const QString& title);

    // Asks the print system about every watched job and returns the problems
    // now. Completed jobs are dropped.
    QList<JobProblem> poll(const QDateTime& now);

    int watching() const { return static_cast<int>(m_jobs.size()); }

    // The reasons, in the operator's words, why the job has a problem given
    // what the print system told of it and of its queue at `now`; empty when
    // it has none. queryError is the print system's error when it could not
    // be asked (empty otherwise).
    static QStringList problemReasons(const WatchedJob& job, WatchedJobState state,
        const WatchedQueueState& queue, const QDateTime& now, const QString& queryError = {});

private:
    struct Tracked {
        WatchedJob job;
        WatchedJobState state = WatchedJobState::Unknown;
        QDateTime completedSeen; // when it was first seen completed
        QDateTime endedSeen; // when it was first seen cancelled, aborted or missing
        QStringList endedReasons; // the reasons then, kept while it is listed
    };

    QList<Tracked> m_jobs;
};
