/*
 * Tests JobWatcher, which follows print jobs sent through CUPS and turns their state into problem
 * reasons. The static problemReasons is checked case by case from a job, its state, its queue
 * state and a time. poll is checked on jobs without an id and against an unreachable print server.
 * The JobWatcherQueueTest fixture sends real jobs to prepared test queues, switches them off,
 * stops, rejects, cancels or deletes them, and polls until the problem appears and clears. watch
 * adds a job, poll returns problems in watch order and drops jobs it is done with, and watching
 * counts those still followed.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include <QDateTime>

#include <cups/cups.h>

#include "output/OutputChannels.h"
#include "output/print/JobWatcher.h"
#include "output/print/PrinterChannel.h"
#include "support/RawPrinter.h"

using namespace std::chrono_literals;

namespace {

using namespace testsupport;

// The reason texts compared literally below. kTimeout applies once a job has neither completed nor
// shown another problem 30 s after sending.
const QString kTimeout
    = QStringLiteral("impressão não concluída em 30 s (a impressora pode estar desligada)");
const QString kStopped = QStringLiteral("a impressora está parada");
const QString kRejecting = QStringLiteral("a impressora recusa trabalhos");
const QString kCancelled = QStringLiteral("o trabalho de impressão foi cancelado");

// ---------------------------------------------------------------------------
// The reasons, from what the print system tells

WatchedQueueState Queue(bool stopped = false, bool accepting = true, QStringList reasons = {})
{
    WatchedQueueState q;
    // known marks a state the print system reported, unlike the default-built WatchedQueueState
    // passed for Unknown jobs.
    q.known = true;
    q.stopped = stopped;
    q.accepting = accepting;
    q.reasons = reasons;
    return q;
}

WatchedQueueState GoneQueue()
{
    WatchedQueueState q;
    q.known = true;
    // A queue reported but no longer present; with a Missing job it gives the deleted-queue
    // reason, naming job.queue.
    q.exists = false;
    return q;
}

TEST(JobProblemReasonsTest, FromJobAndQueueStateAndTime)
{
    // Each case is judged at sent plus secondsAfterSending, so the 30 s limit is tested on both
    // sides: 29 s gives nothing, and 30 s gives kTimeout.
    const QDateTime sent(QDate(2024, 12, 9), QTime(21, 5, 0));
    WatchedJob job;
    job.queue = QStringLiteral("Cozinha");
    job.printerAsked = QStringLiteral("Cozinha");
    job.jobId = 12;
    job.sent = sent;
    // elsewhere asked for Cozinha 2 but landed on the default queue Caixa, which puts
    // wentElsewhere ahead of any other reason.
    WatchedJob elsewhere = job;
    elsewhere.queue = QStringLiteral("Caixa");
    elsewhere.printerAsked = QStringLiteral("Cozinha 2");
    elsewhere.defaultPrinter = true;
    const QString wentElsewhere
        = QStringLiteral("a impressora \"Cozinha 2\" não existe: foi para a impressora padrão \"Caixa\"");

    using S = WatchedJobState;
    struct Case {
        const char* what;
        WatchedJob job;
        S state;
        WatchedQueueState queue;
        int secondsAfterSending;
        QStringList reasons;
    };
    // Completed clears every reason but wentElsewhere, even when late or on a stopped queue. A
    // stopped queue shows at once and at 60 s still gives kStopped without kTimeout. Stopped comes
    // before rejecting when both hold. Held, Cancelled and Aborted each give one reason. Missing
    // gives the gone-job text, or the deleted-queue text when the queue is gone. Printer reasons
    // count only when recognised, like media-empty-error, while harmless ones such as
    // connecting-to-device still let kTimeout apply at 40 s.
    const Case cases[] = {
        { "waiting, in time", job, S::Pending, Queue(), 29, {} },
        { "printing, in time", job, S::Processing, Queue(), 5, {} },
        { "printing for 30 s", job, S::Processing, Queue(), 30, { kTimeout } },
        { "waiting for an hour", job, S::Pending, Queue(), 3600, { kTimeout } },
        { "print system not asked, late", job, S::Unknown, WatchedQueueState(), 31, { kTimeout } },
        { "completed late", job, S::Completed, Queue(), 300, {} },
        { "completed on a stopped queue", job, S::Completed, Queue(true, false), 300, {} },
        // A stopped queue is a problem at once; it explains the delay.
        { "stopped queue", job, S::Pending, Queue(true), 1, { kStopped } },
        { "stopped queue, late", job, S::Pending, Queue(true), 60, { kStopped } },
        { "job stopped with its queue", job, S::Stopped, Queue(true), 60, { kStopped } },
        { "rejecting queue", job, S::Pending, Queue(false, false), 1, { kRejecting } },
        { "stopped and rejecting", job, S::Pending, Queue(true, false), 1, { kStopped, kRejecting } },
        { "held", job, S::Held, Queue(), 1,
            { QStringLiteral("o trabalho de impressão está retido na fila") } },
        { "cancelled", job, S::Cancelled, Queue(), 2, { kCancelled } },
        { "aborted", job, S::Aborted, Queue(), 2,
            { QStringLiteral("o trabalho de impressão foi abortado por um erro da impressora") } },
        { "gone from the print system", job, S::Missing, Queue(), 2,
            { QStringLiteral("o trabalho de impressão não existe mais na fila") } },
        { "its queue deleted", job, S::Missing, GoneQueue(), 2,
            { QStringLiteral("a impressora \"Cozinha\" não existe mais") } },
        { "out of paper", job, S::Processing, Queue(false, true, { QStringLiteral("media-empty-error") }), 3,
            { QStringLiteral("a impressora está sem papel") } },
        { "offline report", job, S::Processing, Queue(false, true, { QStringLiteral("offline-report") }), 3,
            { QStringLiteral("a impressora está desconectada") } },
        { "reasons that are no problem", job, S::Processing,
            Queue(false, true,
                { QStringLiteral("none"), QStringLiteral("connecting-to-device"),
                    QStringLiteral("media-low-report") }),
            3, {} },
        { "reasons that are no problem, late", job, S::Processing,
            Queue(false, true, { QStringLiteral("connecting-to-device") }), 40, { kTimeout } },
        // A job that went to the default printer is listed even once printed.
        { "default printer, printed", elsewhere, S::Completed, Queue(), 1, { wentElsewhere } },
        { "default printer, waiting", elsewhere, S::Pending, Queue(), 1, { wentElsewhere } },
        { "default printer, stopped", elsewhere, S::Pending, Queue(true), 1, { wentElsewhere, kStopped } },
        { "default printer, late", elsewhere, S::Processing, Queue(), 45, { wentElsewhere, kTimeout } },
    };
    for (const Case& c : cases) {
        // Called without a watcher; the optional query error is left out here, and the case after
        // the loop supplies it.
        EXPECT_EQ(JobWatcher::problemReasons(c.job, c.state, c.queue, sent.addSecs(c.secondsAfterSending)),
            c.reasons)
            << c.what;
    }

    // A print system that cannot be asked is a problem of its own.
    EXPECT_EQ(JobWatcher::problemReasons(job, S::Unknown, WatchedQueueState(), sent.addSecs(1),
                  QStringLiteral("Connection refused")),
        QStringList { QStringLiteral("não foi possível consultar a impressão: Connection refused") });

    // An empty destination is no printer name at all.
    WatchedJob unnamed = elsewhere;
    // A blank name counts as none, so the message names no asked printer, only the default Caixa.
    unnamed.printerAsked = QStringLiteral(" ");
    EXPECT_EQ(JobWatcher::problemReasons(unnamed, S::Completed, Queue(), sent),
        QStringList {
            QStringLiteral("nenhuma impressora escolhida: foi para a impressora padrão \"Caixa\"") });
}

TEST(JobWatcherTest, JobsWithoutAnIdCannotBeFollowed)
{
    JobWatcher watcher;
    const QDateTime now = QDateTime::currentDateTime();
    WatchedJob plain;
    plain.queue = QStringLiteral("Cozinha");
    plain.printerAsked = QStringLiteral("Cozinha");
    plain.sent = now.addSecs(-100);
    WatchedJob elsewhere = plain;
    elsewhere.printerAsked = QStringLiteral("Bar");
    elsewhere.defaultPrinter = true;
    watcher.watch(plain);
    watcher.watch(elsewhere);

    // The plain one counts as printed; the one that went to the default
    // printer is listed for a minute.
    QList<JobProblem> problems = watcher.poll(now);
    EXPECT_EQ(watcher.watching(), 1);
    ASSERT_EQ(problems.size(), 1);
    EXPECT_EQ(problems[0].job.printerAsked, QStringLiteral("Bar"));
    // sent was 100 s before now, so the minute counts from the first poll, not from sending: at
    // now+59 the job is still listed, and at now+60 it is gone.
    EXPECT_EQ(watcher.poll(now.addSecs(59)).size(), 1);
    EXPECT_TRUE(watcher.poll(now.addSecs(60)).isEmpty());
    EXPECT_EQ(watcher.watching(), 0);
}

// Points libcups at another server for the life of the object.
class PrintServerGuard {
public:
    explicit PrintServerGuard(const char* server) { cupsSetServer(server); }
    // cupsSetServer(nullptr) returns libcups to its default server, so later tests talk to the
    // usual one.
    ~PrintServerGuard() { cupsSetServer(nullptr); }
};

TEST(JobWatcherTest, APrintSystemThatDoesNotAnswerIsAProblem)
{
    JobWatcher watcher;
    WatchedJob job;
    job.queue = QStringLiteral("Cozinha");
    job.printerAsked = QStringLiteral("Cozinha");
    job.jobId = 4711;
    job.sent = QDateTime::currentDateTime();
    watcher.watch(job);
    QList<JobProblem> problems;
    {
        // Nothing listens on port 1.
        PrintServerGuard server("127.0.0.1:1");
        // The poll runs inside the guard's scope, the only span in which the unreachable server
        // applies.
        problems = watcher.poll(job.sent.addSecs(1));
    }
    ASSERT_EQ(problems.size(), 1);
    EXPECT_EQ(problems[0].reason,
        QStringLiteral("não foi possível consultar a impressão: o sistema de impressão não responde"));
    // A failed query keeps the job watched, so the next poll asks about it again.
    EXPECT_EQ(watcher.watching(), 1);
}

// ---------------------------------------------------------------------------
// Real queues

// Sets an environment variable for the life of the object, restoring it after.
class EnvGuard {
public:
    EnvGuard(const char* name, const char* value)
        : m_name(name)
    {
        // The old value is copied into a std::string because the pointer getenv returns need not
        // stay valid after setenv.
        if (const char* old = std::getenv(name))
            m_old = old;
        // A null value means the variable is unset for the guard's life.
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~EnvGuard()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    // Kept as given, so the name must outlive the guard; the tests pass string literals.
    const char* m_name;
    // Empty when the variable was unset, so the destructor unsets it again instead of setting it
    // to an empty string.
    std::optional<std::string> m_old;
};

class JobWatcherQueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const QString& queue : { kOffQueue, kPausedQueue }) {
            // A fatal failure in SetUp stops gtest from running the test body, so no job is sent
            // to a queue that does not exist.
            ASSERT_TRUE(queueExists(queue))
                << queue.toStdString() << " is missing: run scripts/lib/test-printers.sh setup_test_printers";
            resetQueue(queue);
        }
    }
    void TearDown() override
    {
        for (const QString& queue : { kOffQueue, kPausedQueue })
            resetQueue(queue);
    }

    // Sends one raw job to the queue and returns it as the relay reports it.
    static WatchedJob send(const QString& queue, const QString& line)
    {
        WatchedJob job;
        // Taken before PrintToPrinter is called, so the 30 s limit runs from just before the job
        // is handed over.
        job.sent = QDateTime::currentDateTime();
        const PrintedJob printed = PrintToPrinter(queue, PrintFont(), {}, { line });
        // queue and defaultPrinter come from what PrintToPrinter reports. They can differ from the
        // queue asked for, as the deleted-queue test shows, while printerAsked keeps the name that
        // was asked.
        job.queue = printed.queue;
        job.jobId = printed.jobId;
        job.printerAsked = queue;
        job.defaultPrinter = printed.defaultPrinter;
        // These fields ride along into JobProblem.job, as the checks on tableKey and items in the
        // first queue test show.
        job.tableKey = QStringLiteral("000012");
        job.waiter = QStringLiteral("GARCOM A");
        job.slot = 1;
        job.items = { line };
        return job;
    }

    // Polls every half second until the condition holds of what poll returns,
    // or the limit passes; returns the last problems.
    template <typename Condition>
    static QList<JobProblem> pollUntil(JobWatcher& watcher, std::chrono::seconds limit, Condition done)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            QList<JobProblem> problems = watcher.poll(QDateTime::currentDateTime());
            // The condition is checked before the deadline, so a poll that meets it just past the
            // limit still counts; either way the last poll's list is returned.
            if (done(problems) || std::chrono::steady_clock::now() > deadline)
                return problems;
            std::this_thread::sleep_for(500ms);
        }
    }
};

TEST_F(JobWatcherQueueTest, SwitchedOffPrinterIsAProblemUntilItPrints)
{
    JobWatcher watcher;
    const WatchedJob job = send(kOffQueue, QStringLiteral("Cozinha desligada"));
    ASSERT_GT(job.jobId, 0);
    EXPECT_FALSE(job.defaultPrinter);
    watcher.watch(job);

    // Nobody takes the job; at first that is no problem.
    EXPECT_TRUE(watcher.poll(QDateTime::currentDateTime()).isEmpty());
    EXPECT_EQ(watcher.watching(), 1);

    // Within 30 s (and the poll after) it is.
    QList<JobProblem> problems
        = pollUntil(watcher, 35s, [](const QList<JobProblem>& p) { return !p.isEmpty(); });
    ASSERT_EQ(problems.size(), 1) << "no problem within 35 s";
    EXPECT_EQ(problems[0].reason, kTimeout);
    EXPECT_EQ(problems[0].job.jobId, job.jobId);
    EXPECT_EQ(problems[0].job.tableKey, QStringLiteral("000012"));
    EXPECT_EQ(problems[0].job.items, QStringList { QStringLiteral("Cozinha desligada") });

    // The printer comes on: the job prints and the problem goes by itself.
    RawPrinterListener printer(kOffPort);
    ASSERT_TRUE(printer.listening());
    // The condition ignores the problems and waits up to 90 s for the watcher to drop the
    // completed job.
    problems = pollUntil(watcher, 90s, [&](const QList<JobProblem>&) { return watcher.watching() == 0; });
    EXPECT_EQ(watcher.watching(), 0) << "the job did not complete";
    EXPECT_TRUE(problems.isEmpty());
    const auto bytes = printer.nextJob(5s);
    ASSERT_TRUE(bytes.has_value());
    // The single line arrives on the raw port with a CRLF ending.
    EXPECT_EQ(*bytes, QByteArray("Cozinha desligada\r\n"));
}

TEST_F(JobWatcherQueueTest, StoppedOrRejectingQueueIsAProblemAtOnceUntilItPrints)
{
    // cupsdisable stops the queue before sending, so both jobs stay pending.
    runQuietly(QStringLiteral("cupsdisable"), { kPausedQueue });
    JobWatcher watcher;
    const WatchedJob first = send(kPausedQueue, QStringLiteral("primeiro"));
    const WatchedJob second = send(kPausedQueue, QStringLiteral("segundo"));
    ASSERT_GT(first.jobId, 0);
    ASSERT_GT(second.jobId, 0);
    watcher.watch(first);
    watcher.watch(second);

    // Problems come back in the order the jobs were watched, each job with its own kStopped.
    QList<JobProblem> problems = watcher.poll(QDateTime::currentDateTime());
    ASSERT_EQ(problems.size(), 2);
    EXPECT_EQ(problems[0].job.jobId, first.jobId);
    EXPECT_EQ(problems[0].reason, kStopped);
    EXPECT_EQ(problems[1].job.jobId, second.jobId);
    EXPECT_EQ(problems[1].reason, kStopped);

    runQuietly(QStringLiteral("cupsreject"), { kPausedQueue });
    ASSERT_FALSE(acceptsJobs(kPausedQueue));
    problems = watcher.poll(QDateTime::currentDateTime());
    ASSERT_EQ(problems.size(), 2);
    // Several reasons of one job are joined with "; " into a single JobProblem.reason, stopped
    // first.
    EXPECT_EQ(problems[0].reason, kStopped + QStringLiteral("; ") + kRejecting);

    // Started again, with its printer on: both print and the problems go.
    RawPrinterListener printer(kPausedPort);
    // The listener is open before the queue is accepted and enabled again, so the jobs find the
    // printer answering.
    ASSERT_TRUE(printer.listening());
    runQuietly(QStringLiteral("cupsaccept"), { kPausedQueue });
    runQuietly(QStringLiteral("cupsenable"), { kPausedQueue });
    problems = pollUntil(watcher, 60s, [&](const QList<JobProblem>&) { return watcher.watching() == 0; });
    EXPECT_EQ(watcher.watching(), 0) << "the jobs did not complete";
    EXPECT_TRUE(problems.isEmpty());
}

TEST_F(JobWatcherQueueTest, CancelledJobStaysListedForAWhile)
{
    runQuietly(QStringLiteral("cupsdisable"), { kPausedQueue });
    JobWatcher watcher;
    const WatchedJob job = send(kPausedQueue, QStringLiteral("cancelado"));
    ASSERT_GT(job.jobId, 0);
    watcher.watch(job);
    // The job is cancelled through libcups while the stopped queue holds it, and waitForJobEnd
    // confirms IPP_JSTATE_CANCELED before the first poll.
    ASSERT_EQ(
        cupsCancelJob2(CUPS_HTTP_DEFAULT, kPausedQueue.toUtf8().constData(), job.jobId, 0), IPP_STATUS_OK);
    ASSERT_EQ(waitForJobEnd(kPausedQueue, job.jobId, 10s), IPP_JSTATE_CANCELED);

    const QDateTime now = QDateTime::currentDateTime();
    QList<JobProblem> problems = watcher.poll(now);
    ASSERT_EQ(problems.size(), 1);
    EXPECT_EQ(problems[0].reason, kCancelled);
    // The queue started again changes nothing: the job will never print.
    runQuietly(QStringLiteral("cupsenable"), { kPausedQueue });
    // A cancelled job stays listed for less than ten minutes from the first poll: at 9 minutes it
    // still shows kCancelled, and at 10 it is dropped and no longer watched.
    problems = watcher.poll(now.addSecs(9 * 60));
    ASSERT_EQ(problems.size(), 1);
    EXPECT_EQ(problems[0].reason, kCancelled);
    EXPECT_TRUE(watcher.poll(now.addSecs(10 * 60)).isEmpty());
    EXPECT_EQ(watcher.watching(), 0);
}

TEST_F(JobWatcherQueueTest, DeletedQueueIsAProblem)
{
    // The process id in the name keeps concurrent runs from sharing one queue.
    const QString gone = QStringLiteral("ZelborGone%1").arg(::getpid());

    // A job waiting on a queue that is then deleted: it can never print.
    ASSERT_TRUE(addRawQueue(gone, QStringLiteral("socket://127.0.0.1:%1").arg(kPausedPort)))
        << "cannot create a queue (lpadmin needs admin rights)";
    // Disabled so the job is still waiting when the queue is deleted.
    runQuietly(QStringLiteral("cupsdisable"), { gone });
    JobWatcher watcher;
    const WatchedJob waiting = send(gone, QStringLiteral("fila apagada"));
    ASSERT_GT(waiting.jobId, 0);
    watcher.watch(waiting);
    ASSERT_TRUE(deleteQueue(gone));
    const QDateTime now = QDateTime::currentDateTime();
    QList<JobProblem> problems = watcher.poll(now);
    ASSERT_EQ(problems.size(), 1);
    // Only the quoted queue name and the words after it are checked.
    EXPECT_TRUE(problems[0].reason.contains(QStringLiteral("\"%1\" não existe").arg(gone)))
        << problems[0].reason.toStdString();

    // A ticket for the deleted queue goes to the default printer, and says so.
    EnvGuard printer("PRINTER", kPdfQueue.toUtf8().constData());
    // libcups takes LPDEST before PRINTER when choosing the default destination, so LPDEST is
    // cleared to let PRINTER pick kPdfQueue.
    EnvGuard lpdest("LPDEST", nullptr);
    ASSERT_TRUE(queueExists(kPdfQueue));
    const WatchedJob elsewhere = send(gone, QStringLiteral("foi para a padrão"));
    ASSERT_TRUE(elsewhere.defaultPrinter);
    ASSERT_EQ(elsewhere.queue, kPdfQueue);
    watcher.watch(elsewhere);
    const QString expected
        = QStringLiteral("a impressora \"%1\" não existe: foi para a impressora padrão \"%2\"")
              .arg(gone, kPdfQueue);
    problems = watcher.poll(QDateTime::currentDateTime());
    // The first job stays listed with its deleted-queue reason, and the redirected one follows as
    // problems[1].
    ASSERT_EQ(problems.size(), 2);
    EXPECT_EQ(problems[1].job.jobId, elsewhere.jobId);
    EXPECT_EQ(problems[1].reason, expected);

    // It prints there and stays listed a minute after that, then goes.
    ASSERT_EQ(waitForJobEnd(kPdfQueue, elsewhere.jobId, 30s), IPP_JSTATE_COMPLETED);
    const QDateTime printed = QDateTime::currentDateTime();
    // The minute runs from the poll that first sees the job printed: 59 s later there are still
    // two problems, and 60 s later only the waiting job remains.
    problems = watcher.poll(printed);
    ASSERT_EQ(problems.size(), 2);
    EXPECT_EQ(problems[1].reason, expected);
    problems = watcher.poll(printed.addSecs(59));
    ASSERT_EQ(problems.size(), 2);
    problems = watcher.poll(printed.addSecs(60));
    ASSERT_EQ(problems.size(), 1);
    EXPECT_EQ(problems[0].job.jobId, waiting.jobId);
    // The job on the deleted queue is still watched, since it can never complete.
    EXPECT_EQ(watcher.watching(), 1);
}

} // namespace
