#pragma once

#include <QDateTime>
#include <QString>

// How the relay is doing, as its cycles and its lease tell it: the one record
// the state panel, the cycle error box and the technician's log read. The
// window only reports what happened (and when) and shows what this holds.
class RelayStatus {
public:
    // A cycle ended in an error (the server's or the program's own text).
    // Returns true when the log should record it: a new stop, or another
    // error than the one before.
    bool cycleFailed(const QString& message, const QString& operatorText, const QDateTime& now);
    // A cycle went through. Returns the log line when it ends a stop, empty
    // otherwise.
    QString cycleSucceeded(const QDateTime& now);
    // A cycle ended, failed or not, after `ms` milliseconds.
    void cycleEnded(const QDateTime& end, qint64 ms);
    // Another copy holds the database (refusal says who), or, empty, no
    // longer.
    void leaseChanged(const QString& refusal, const QDateTime& now);

    bool stopped() const { return m_stoppedSince.isValid(); }
    const QDateTime& stoppedSince() const { return m_stoppedSince; }
    const QDateTime& runningSince() const { return m_runningSince; }
    const QString& stopReason() const { return m_stopReason; } // in the operator's words
    const QString& stopDetail() const { return m_stopDetail; } // the error's own text
    const QString& lastError() const { return m_stopDetail; }
    int failedCycles() const { return m_failedCycles; }
    const QString& leaseRefusal() const { return m_leaseRefusal; }
    const QDateTime& leaseRefusedSince() const { return m_leaseRefusedSince; }
    const QDateTime& lastCycleEnd() const { return m_lastCycleEnd; }
    qint64 lastCycleMs() const { return m_lastCycleMs; }

private:
    QDateTime m_stoppedSince; // relaying stopped at, invalid while it runs
    QDateTime m_runningSince; // the first cycle that went through since the last stop
    QString m_stopReason;
    QString m_stopDetail;
    int m_failedCycles = 0;
    QString m_leaseRefusal;
    QDateTime m_leaseRefusedSince;
    QDateTime m_lastCycleEnd;
    qint64 m_lastCycleMs = 0;
};
