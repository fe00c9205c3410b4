/*
 * Tracks stops and recoveries as cycles report in: cycleFailed() opens a stop at its first failure
 * and counts failed cycles, cycleSucceeded() closes the stop and resets the count, and
 * leaseChanged() records since when another copy holds the database.
 */
#include "relay/RelayStatus.h"

bool RelayStatus::cycleFailed(const QString& message, const QString& operatorText, const QDateTime& now)
{
    ++m_failedCycles;
    // Only the first failure of a stop stamps its time; later failures keep it.
    const bool newStop = !m_stoppedSince.isValid();
    if (newStop)
        m_stoppedSince = now;
    const bool tell = newStop || message != m_stopDetail;
    m_stopReason = operatorText;
    m_stopDetail = message;
    return tell;
}

QString RelayStatus::cycleSucceeded(const QDateTime& now)
{
    QString line;
    const bool wasStopped = m_stoppedSince.isValid();
    // E.g. a stop stamped at 10:00:00 after 3 failed cycles gives a line ending "parado desde
    // <date> 10:00:00, 3 ciclos com falha".
    if (wasStopped)
        line = QStringLiteral("voltou a funcionar; parado desde %1, %2 ciclos com falha")
                   .arg(m_stoppedSince.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")), QString::number(m_failedCycles));
    m_failedCycles = 0;
    // runningSince moves only on recovery or on the first success ever, so it marks the start of
    // the current good run.
    if (wasStopped || !m_runningSince.isValid())
        m_runningSince = now;
    m_stoppedSince = QDateTime();
    m_stopReason.clear();
    m_stopDetail.clear();
    return line;
}

void RelayStatus::cycleEnded(const QDateTime& end, qint64 ms)
{
    m_lastCycleEnd = end;
    m_lastCycleMs = ms;
}

void RelayStatus::leaseChanged(const QString& refusal, const QDateTime& now)
{
    if (refusal.isEmpty())
        m_leaseRefusedSince = QDateTime();
    else if (!m_leaseRefusedSince.isValid())
        m_leaseRefusedSince = now;
    m_leaseRefusal = refusal;
}
