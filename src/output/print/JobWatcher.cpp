#include "output/print/JobWatcher.h"

#include <iterator>
#include <memory>
#include <vector>

#include <QHash>
#include <QSet>

#include <cups/cups.h>

namespace {

struct IppDeleter {
    void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using IppPtr = std::unique_ptr<ipp_t, IppDeleter>;

QString cupsError()
{
    return QString::fromUtf8(cupsLastErrorString());
}

struct HttpDeleter {
    void operator()(http_t* http) const { httpClose(http); }
};
using HttpPtr = std::unique_ptr<http_t, HttpDeleter>;

// The window asks on its own thread every few seconds: a print system that
// does not answer must not hold it for long.
constexpr int kConnectMs = 2000;
constexpr double kAnswerSeconds = 3.0;

// A connection of its own to the print system, with short time limits (the
// shared default connection waits up to a minute). Null when the print system
// cannot be reached.
HttpPtr connectToPrintSystem()
{
    HttpPtr http(
        httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kConnectMs, nullptr));
    if (http)
        httpSetTimeout(http.get(), kAnswerSeconds, nullptr, nullptr);
    return http;
}

bool isFinal(WatchedJobState state)
{
    switch (state) {
    case WatchedJobState::Completed:
    case WatchedJobState::Cancelled:
    case WatchedJobState::Aborted:
    case WatchedJobState::Missing:
        return true;
    default:
        return false;
    }
}

bool hasEnded(WatchedJobState state)
{
    return isFinal(state) && state != WatchedJobState::Completed;
}

WatchedJobState stateOf(int ippState)
{
    switch (ippState) {
    case IPP_JSTATE_PENDING:
        return WatchedJobState::Pending;
    case IPP_JSTATE_HELD:
        return WatchedJobState::Held;
    case IPP_JSTATE_PROCESSING:
        return WatchedJobState::Processing;
    case IPP_JSTATE_STOPPED:
        return WatchedJobState::Stopped;
    case IPP_JSTATE_CANCELED:
        return WatchedJobState::Cancelled;
    case IPP_JSTATE_ABORTED:
        return WatchedJobState::Aborted;
    case IPP_JSTATE_COMPLETED:
        return WatchedJobState::Completed;
    default:
        return WatchedJobState::Unknown;
    }
}

// A queue name as the print system lists it may carry an instance after a
// slash; the queue is the part before it.
QByteArray queueName(const QString& queue)
{
    return queue.section(QLatin1Char('/'), 0, 0).toUtf8();
}

QByteArray localUri(const char* resourceFormat, const QByteArray& value)
{
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
        resourceFormat, value.constData());
    return QByteArray(uri);
}

// Reads the job-id and job-state of every job group of a response.
void readJobStates(ipp_t* response, QHash<int, WatchedJobState>& states)
{
    int id = 0;
    int state = 0;
    auto flush = [&] {
        if (id > 0)
            states.insert(id, stateOf(state));
        id = 0;
        state = 0;
    };
    for (ipp_attribute_t* attr = ippFirstAttribute(response); attr; attr = ippNextAttribute(response)) {
        const char* name = ippGetName(attr);
        if (!name || ippGetGroupTag(attr) != IPP_TAG_JOB) {
            flush();
            continue;
        }
        if (qstrcmp(name, "job-id") == 0)
            id = ippGetInteger(attr, 0);
        else if (qstrcmp(name, "job-state") == 0)
            state = ippGetInteger(attr, 0);
    }
    flush();
}

const char* const kJobAttributes[] = { "job-id", "job-state" };

// One job, by Get-Job-Attributes: its state, Missing when the print system
// does not know it. Returns the print system's error, empty when it answered.
QString askJob(http_t* http, int id, QHash<int, WatchedJobState>& states)
{
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    const QByteArray uri = localUri("/jobs/%s", QByteArray::number(id));
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.constData());
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
        static_cast<int>(std::size(kJobAttributes)), nullptr, kJobAttributes);
    const IppPtr response(cupsDoRequest(http, request, "/"));
    if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) {
        states.insert(id, WatchedJobState::Missing);
        return {};
    }
    if (!response || cupsLastError() > IPP_STATUS_OK_CONFLICTING)
        return cupsError();
    readJobStates(response.get(), states);
    return {};
}

// The states of the jobs, in one Get-Jobs request naming their ids. The
// print system refuses the whole request when it does not know one of them;
// then each job is asked on its own, which tells which ones are missing.
// Returns the print system's error, empty when it answered.
QString askJobs(http_t* http, const QList<int>& ids, QHash<int, WatchedJobState>& states)
{
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOBS);
    const QByteArray uri = localUri("/%s", QByteArray());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.constData());
    const std::vector<int> values(ids.begin(), ids.end());
    ippAddIntegers(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-ids", static_cast<int>(values.size()),
        values.data());
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
        static_cast<int>(std::size(kJobAttributes)), nullptr, kJobAttributes);
    const IppPtr response(cupsDoRequest(http, request, "/"));
    if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) {
        QString error;
        for (const int id : ids) {
            const QString failed = askJob(http, id, states);
            if (error.isEmpty())
                error = failed;
        }
        return error;
    }
    if (!response || cupsLastError() > IPP_STATUS_OK_CONFLICTING)
        return cupsError();
    readJobStates(response.get(), states);
    return {};
}

// The queue's state by Get-Printer-Attributes. Returns the print system's
// error, empty when it answered.
QString askQueue(http_t* http, const QString& queue, WatchedQueueState& state)
{
    static const char* const wanted[]
        = { "printer-state", "printer-state-reasons", "printer-is-accepting-jobs" };
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    const QByteArray uri = localUri("/printers/%s", queueName(queue));
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.constData());
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
        static_cast<int>(std::size(wanted)), nullptr, wanted);
    const IppPtr response(cupsDoRequest(http, request, "/"));
    state = WatchedQueueState();
    if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) {
        state.known = true;
        state.exists = false;
        return {};
    }
    if (!response || cupsLastError() > IPP_STATUS_OK_CONFLICTING)
        return cupsError();
    state.known = true;
    if (ipp_attribute_t* attr = ippFindAttribute(response.get(), "printer-state", IPP_TAG_ENUM))
        state.stopped = ippGetInteger(attr, 0) == IPP_PSTATE_STOPPED;
    if (ipp_attribute_t* attr
        = ippFindAttribute(response.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN))
        state.accepting = ippGetBoolean(attr, 0) != 0;
    if (ipp_attribute_t* attr = ippFindAttribute(response.get(), "printer-state-reasons", IPP_TAG_KEYWORD)) {
        for (int i = 0; i < ippGetCount(attr); ++i)
            state.reasons.append(QString::fromUtf8(ippGetString(attr, i, nullptr)));
    }
    return {};
}

// The reason a printer-state-reasons keyword gives, in the operator's words;
// empty for a keyword that does not keep a job from printing. The keywords
// carry a severity ("media-empty-error", "-warning", "-report"); a report is
// information only, except that the printer is offline.
QString printerReason(const QString& keyword)
{
    QString base = keyword;
    bool report = false;
    for (const char* suffix : { "-error", "-warning", "-report" }) {
        if (base.endsWith(QLatin1String(suffix))) {
            report = qstrcmp(suffix, "-report") == 0;
            base.chop(static_cast<qsizetype>(qstrlen(suffix)));
            break;
        }
    }
    if (base == QLatin1String("offline"))
        return QStringLiteral("a impressora está desconectada");
    if (report)
        return {};
    if (base == QLatin1String("media-empty") || base == QLatin1String("media-needed"))
        return QStringLiteral("a impressora está sem papel");
    if (base == QLatin1String("media-jam"))
        return QStringLiteral("papel atolado na impressora");
    if (base == QLatin1String("cover-open") || base == QLatin1String("door-open"))
        return QStringLiteral("a tampa da impressora está aberta");
    return {};
}

void addOnce(QStringList& reasons, const QString& reason)
{
    if (!reason.isEmpty() && !reasons.contains(reason))
        reasons.append(reason);
}

} // namespace

QStringList JobWatcher::problemReasons(const WatchedJob& job, WatchedJobState state,
    const WatchedQueueState& queue, const QDateTime& now, const QString& queryError)
{
    QStringList reasons;
    if (job.defaultPrinter) {
        if (job.printerAsked.trimmed().isEmpty())
            reasons.append(QStringLiteral("nenhuma impressora escolhida: foi para a impressora padrão \"%1\"")
                               .arg(job.queue));
        else
            reasons.append(
                QStringLiteral("a impressora \"%1\" não existe: foi para a impressora padrão \"%2\"")
                    .arg(job.printerAsked, job.queue));
    }
    if (state == WatchedJobState::Completed)
        return reasons;

    // What keeps the job from printing, when the print system tells.
    QStringList causes;
    if (queue.known && !queue.exists)
        addOnce(causes, QStringLiteral("a impressora \"%1\" não existe mais").arg(job.queue));
    switch (state) {
    case WatchedJobState::Cancelled:
        addOnce(causes, QStringLiteral("o trabalho de impressão foi cancelado"));
        break;
    case WatchedJobState::Aborted:
        addOnce(causes, QStringLiteral("o trabalho de impressão foi abortado por um erro da impressora"));
        break;
    case WatchedJobState::Missing:
        if (causes.isEmpty())
            addOnce(causes, QStringLiteral("o trabalho de impressão não existe mais na fila"));
        break;
    default:
        break;
    }
    if (!hasEnded(state)) {
        if (state == WatchedJobState::Held)
            addOnce(causes, QStringLiteral("o trabalho de impressão está retido na fila"));
        if ((queue.known && queue.exists && queue.stopped) || state == WatchedJobState::Stopped)
            addOnce(causes, QStringLiteral("a impressora está parada"));
        if (queue.known && queue.exists && !queue.accepting)
            addOnce(causes, QStringLiteral("a impressora recusa trabalhos"));
        for (const QString& keyword : queue.reasons)
            addOnce(causes, printerReason(keyword));
        if (!queryError.isEmpty())
            addOnce(causes, QStringLiteral("não foi possível consultar a impressão: %1").arg(queryError));
        if (causes.isEmpty() && job.sent.isValid() && job.sent.secsTo(now) >= kPrintWithinSeconds)
            causes.append(
                QStringLiteral("impressão não concluída em %1 s (a impressora pode estar desligada)")
                    .arg(kPrintWithinSeconds));
    }
    return reasons + causes;
}

void JobWatcher::watch(const WatchedJob& job)
{
    Tracked tracked;
    tracked.job = job;
    m_jobs.append(tracked);
}

void JobWatcher::forget(const QString& title)
{
    m_jobs.removeIf([&title](const Tracked& t) { return t.job.title == title; });
}

QList<JobProblem> JobWatcher::poll(const QDateTime& now)
{
    // The jobs whose state can still change, asked all at once.
    QList<int> ids;
    for (Tracked& t : m_jobs) {
        if (t.job.jobId <= 0 && !isFinal(t.state))
            t.state = WatchedJobState::Completed; // nothing to follow it by
        else if (!isFinal(t.state))
            ids.append(t.job.jobId);
    }
    QHash<int, WatchedJobState> states;
    QString error;
    HttpPtr http;
    if (!ids.isEmpty()) {
        http = connectToPrintSystem();
        if (http)
            error = askJobs(http.get(), ids, states);
        else
            error = QStringLiteral("o sistema de impressão não responde");
    }

    // The queues of the jobs that have not completed, each asked once.
    QHash<QString, WatchedQueueState> queues;
    QHash<QString, QString> queueErrors;
    for (Tracked& t : m_jobs) {
        if (isFinal(t.state))
            continue;
        t.state = states.value(t.job.jobId, WatchedJobState::Unknown);
        if (t.state == WatchedJobState::Completed || queues.contains(t.job.queue))
            continue;
        WatchedQueueState queue;
        queueErrors.insert(t.job.queue, http ? askQueue(http.get(), t.job.queue, queue) : error);
        queues.insert(t.job.queue, queue);
    }

    QList<JobProblem> problems;
    QList<Tracked> kept;
    for (Tracked& t : m_jobs) {
        // The reasons of a job that ended without printing are those seen
        // when it ended; it is not asked about again.
        QStringList reasons;
        if (hasEnded(t.state) && t.endedSeen.isValid()) {
            reasons = t.endedReasons;
        } else {
            QString queryError = error.isEmpty() ? queueErrors.value(t.job.queue) : error;
            reasons = problemReasons(t.job, t.state, queues.value(t.job.queue), now, queryError);
        }
        if (t.state == WatchedJobState::Completed && !t.completedSeen.isValid())
            t.completedSeen = now;
        if (hasEnded(t.state) && !t.endedSeen.isValid()) {
            t.endedSeen = now;
            t.endedReasons = reasons;
        }

        bool drop = false;
        if (t.state == WatchedJobState::Completed)
            drop = !t.job.defaultPrinter || t.completedSeen.secsTo(now) >= kDefaultPrinterKeptSeconds;
        else if (hasEnded(t.state))
            drop = t.endedSeen.secsTo(now) >= kEndedKeptSeconds;
        if (drop)
            continue;
        kept.append(t);
        if (!reasons.isEmpty())
            problems.append(JobProblem { t.job, reasons.join(QStringLiteral("; ")) });
    }
    m_jobs = kept;
    return problems;
}
