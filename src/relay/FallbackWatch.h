#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// A print job of a kitchen ticket whose slot has a fallback printer, watched
// until it is known to have printed or its time is up.
struct WatchedPrint {
    qint64 entryId = 0;
    int send = 0; // which of the ticket's own sends
    int slot = 0;
    QString destination; // the printer asked for
    int jobId = 0; // the print system's id; 0 when not known (after a restart)
    QString title; // the job's unique title
    QDateTime since; // the ticket's creation: the job is no older
    QDateTime sent; // watched from then on
};

// The jobs the relay watches for the fallback, in the order they went out.
// Held in memory: a restart watches the sends of the last minutes again from
// the journal.
class FallbackWatch {
public:
    void add(const WatchedPrint& job)
    {
        remove(job.entryId, job.send);
        m_jobs.append(job);
    }

    void remove(qint64 entryId, int send)
    {
        m_jobs.removeIf([&](const WatchedPrint& j) { return j.entryId == entryId && j.send == send; });
    }


    // The jobs sent `seconds` or more before now.
    QList<WatchedPrint> due(const QDateTime& now, int seconds) const
    {
        QList<WatchedPrint> out;
        for (const WatchedPrint& j : m_jobs)
            if (j.sent.secsTo(now) >= seconds)
                out.append(j);
        return out;
    }

    int size() const { return static_cast<int>(m_jobs.size()); }

private:
    QList<WatchedPrint> m_jobs;
};
