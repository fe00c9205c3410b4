/*
 * Turns print-job problems into notice-board entries, each with a key built from the job's title
 * and reason and a readable line.
 */
#include "app/JobNotices.h"

namespace {

QString waiterText(const QString& waiter)
{
    return waiter.trimmed().isEmpty() ? QStringLiteral("-") : waiter;
}

QString slotText(int slot)
{
    // A negative slot stands for a bill, read "conta"; slot 2 reads "imp 2".
    return slot < 0 ? QStringLiteral("conta") : QStringLiteral("imp %1").arg(slot);
}

} // namespace

QList<NoticeBoard::JobNotice> JobNoticesOf(const QList<JobProblem>& problems)
{
    QList<NoticeBoard::JobNotice> out;
    for (const JobProblem& problem : problems) {
        const WatchedJob& job = problem.job;
        // The queue the job landed in, else the printer asked. When they differ beyond case, both
        // show: queue "A" asked "B" reads "A (pedida: B)".
        QString printer = job.queue.isEmpty() ? job.printerAsked : job.queue;
        if (!job.printerAsked.isEmpty() && job.printerAsked.compare(printer, Qt::CaseInsensitive) != 0)
            printer = QStringLiteral("%1 (pedida: %2)").arg(printer, job.printerAsked);
        QString line = QStringLiteral("%1  impressora %2  mesa %3  garçom %4  %5\n    motivo: %6")
                           .arg(job.sent.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")), printer,
                               job.tableKey, waiterText(job.waiter), slotText(job.slot), problem.reason);
        if (!job.items.isEmpty())
            line += QStringLiteral("\n    itens: ") + job.items.join(QStringLiteral("; "));
        // Title and reason are joined by the 0x1f separator, so a new reason for the same job
        // gives a different key.
        out.append({ job.title + QLatin1Char('\x1f') + problem.reason, line });
    }
    return out;
}
