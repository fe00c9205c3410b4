/*
 * Wraps the CUPS C API and the CUPS command-line tools so tests can inspect, reset and create
 * print queues. Lookups go through cupsGetNamedDest and cupsGetJobs2 on the default server. The
 * two waits build on jobsOf, re-reading the whole job list every 100 ms until the wanted state
 * appears or the deadline passes. Administrative changes run cupsenable, cupsaccept and lpadmin as
 * child processes without checking their exit status, so callers confirm the outcome with
 * queueExists or acceptsJobs.
 */
#include "support/RawPrinter.h"

#include <QProcess>

using namespace std::chrono_literals;

namespace testsupport {

bool queueExists(const QString& queue)
{
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.toLocal8Bit().constData(), nullptr);
    // A count of 0 when nothing was found makes the free a no-op for the null pointer.
    cupsFreeDests(dest ? 1 : 0, dest);
    return dest != nullptr;
}

bool acceptsJobs(const QString& queue)
{
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.toLocal8Bit().constData(), nullptr);
    if (!dest)
        return false;
    const char* accepting = cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    // Only the literal "false" means rejecting; a queue that reports no such option counts as
    // accepting.
    const bool result = !accepting || qstrcmp(accepting, "false") != 0;
    cupsFreeDests(1, dest);
    return result;
}

void runQuietly(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    process.waitForFinished(10000);
}

std::vector<JobInfo> jobsOf(const QString& queue)
{
    cups_job_t* jobs = nullptr;
    // Zero for the "my jobs" flag lists every user's jobs, and CUPS_WHICHJOBS_ALL keeps completed
    // and cancelled jobs in the list, so ended jobs can still be found by id.
    const int count
        = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.toLocal8Bit().constData(), 0, CUPS_WHICHJOBS_ALL);
    std::vector<JobInfo> result;
    for (int i = 0; i < count; ++i)
        result.push_back({ jobs[i].id, jobs[i].state, QString::fromUtf8(jobs[i].format) });
    cupsFreeJobs(count, jobs);
    return result;
}

int lastJobId(const QString& queue)
{
    // Stays 0 for a queue with no jobs.
    int last = 0;
    for (const JobInfo& job : jobsOf(queue))
        last = std::max(last, job.id);
    return last;
}

ipp_jstate_t waitForJobEnd(const QString& queue, int id, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // A job that never shows up in the list is reported as still pending when the limit passes.
    ipp_jstate_t state = IPP_JSTATE_PENDING;
    for (;;) {
        for (const JobInfo& job : jobsOf(queue)) {
            if (job.id == id)
                state = job.state;
        }
        // IPP orders the states so that canceled, aborted and completed are the highest three;
        // anything at or above canceled has ended.
        if (state >= IPP_JSTATE_CANCELED || std::chrono::steady_clock::now() > deadline)
            return state;
        std::this_thread::sleep_for(100ms);
    }
}

bool waitForIdleQueue(const QString& queue, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        bool active = false;
        // Pending, held, processing and stopped jobs all sort below canceled and keep the queue
        // busy.
        for (const JobInfo& job : jobsOf(queue))
            active = active || job.state < IPP_JSTATE_CANCELED;
        if (!active)
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(100ms);
    }
}

void resetTestQueues()
{
    for (const QString& queue : { kRawQueue, kPdfQueue }) {
        runQuietly(QStringLiteral("cupsenable"), { queue });
        runQuietly(QStringLiteral("cupsaccept"), { queue });
    }
    // Only the raw queue's jobs are cancelled; the last argument purges them from the job history
    // as well.
    cupsCancelJob2(CUPS_HTTP_DEFAULT, kRawQueue.toLocal8Bit().constData(), CUPS_JOBID_ALL, 1);
}

void resetQueue(const QString& queue)
{
    runQuietly(QStringLiteral("cupsenable"), { queue });
    runQuietly(QStringLiteral("cupsaccept"), { queue });
    cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.toLocal8Bit().constData(), CUPS_JOBID_ALL, 1);
}

bool addRawQueue(const QString& queue, const QString& deviceUri)
{
    runQuietly(QStringLiteral("lpadmin"),
        { QStringLiteral("-p"), queue, QStringLiteral("-E"), QStringLiteral("-v"), deviceUri,
            QStringLiteral("-m"), QStringLiteral("raw") });
    // When the call with the raw model leaves no queue, the queue is created again without a
    // model.
    if (!queueExists(queue))
        runQuietly(QStringLiteral("lpadmin"),
            { QStringLiteral("-p"), queue, QStringLiteral("-E"), QStringLiteral("-v"), deviceUri });
    return queueExists(queue);
}

bool deleteQueue(const QString& queue)
{
    runQuietly(QStringLiteral("lpadmin"), { QStringLiteral("-x"), queue });
    return !queueExists(queue);
}

} // namespace testsupport
