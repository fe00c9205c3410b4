#include <chrono>
#include <optional>

#include <gtest/gtest.h>

#include "app/AppOutputChannels.h"
#include "app/HistoryDialog.h"
#include "config/LineList.h"
#include "config/SettingsFolder.h"
#include "output/PrintDocument.h"
#include "relay/Clock.h"
#include "relay/LiveSettings.h"
#include "relay/RelayContext.h"
#include "relay/RelayCycle.h"
#include "relay/RelayNotices.h"
#include "support/RawPrinter.h"
#include "support/TestDatabases.h"
#include "text/Windows1252.h"

using namespace std::chrono_literals;
using namespace testsupport;

namespace {

struct Settings : LiveSettings {
    QString kitchen;
    QString destinationText(int box) const override { return box == 1 ? QString() : kitchen; }
    QString feedLinesText() const override { return QStringLiteral("0"); }
    QString portPath(int) const override { return {}; }
};

struct Notices : RelayNotices {
    QStringList messages;
    void outputFailed(const OutputFailure& f) override { messages.append(f.destination + QLatin1String(": ") + f.reason); }
    void cycleFailed(const QString& message) override { messages.append(message); }
    void settingsProblem(const QString& message) override { messages.append(message); }
};

// A clock the test moves on instead of waiting.
struct MovingClock : Clock {
    QDateTime at = QDateTime::currentDateTime();
    QDateTime now() const override { return at; }
};

const QByteArray kMark = Windows1252::encode(QStringLiteral("*** RESERVA: deveria sair em ZelborOff ***"));

} // namespace

// Kitchen slot 1 prints on the queue whose printer is switched off, through
// the program's real output channels; its fallback, when Reserva.INI names
// one, is the raw queue behind which the test listens as the printer.
class FallbackPrinterTest : public ::testing::Test {
protected:
    FallbackPrinterTest()
        : ctx { *dbs, settings, outputs, notices, clock, printerSettings, printBuffer,
            RegionalSettings::brazilian(), QStringLiteral("BAR") }
    {
        settings.kitchen = kOffQueue;
    }

    void SetUp() override
    {
        ASSERT_TRUE(queueExists(kOffQueue) && queueExists(kRawQueue))
            << "test queues missing: run setup_test_printers";
        resetTestQueues();
        resetQueue(kOffQueue);
        ASSERT_TRUE(printer.listening());
        pair.insertAccount(Account { .id = 1, .mesa = QStringLiteral("000012"), .vendedor = 3 });
        pair.insertWaiter(Waiter { .id = 1, .codigo = 3, .nome = QStringLiteral("JOÃO") });
        pair.insertQueueItem(QueueItem { .id = 1,
            .mesa = QStringLiteral("000012"),
            .imp = QStringLiteral("1"),
            .vend = 3,
            .codigo = QStringLiteral("205"),
            .nomep = QStringLiteral("FRITAS"),
            .quant = 2 });
    }

    void TearDown() override { resetQueue(kOffQueue); }

    void withFallback() { pair.writeFile(QStringLiteral("Reserva.INI"), "10\r\nZelborRaw\r\n\r\n\r\n\r\n\r\n"); }

    // The ticket's job on the switched-off queue, after the first cycle.
    int firstJob()
    {
        EXPECT_NO_THROW(cycle.run());
        EXPECT_TRUE(notices.messages.isEmpty()) << notices.messages.join(QLatin1Char('\n')).toStdString();
        const std::vector<JobInfo> jobs = jobsOf(kOffQueue);
        EXPECT_EQ(jobs.size(), 1u);
        return jobs.empty() ? 0 : jobs.front().id;
    }

    void later(int seconds)
    {
        clock.at = clock.at.addSecs(seconds);
        EXPECT_NO_THROW(cycle.run());
    }

    // No further job reaches the fallback printer in further cycles.
    void expectNoMoreJobs()
    {
        for (int i = 0; i < 3; ++i)
            later(30);
        EXPECT_FALSE(printer.nextJob(3s).has_value()) << "printed twice";
    }

    RawPrinterListener printer;
    DatabasePair pair;
    SettingsFolderGuard folder { pair.folder() };
    std::unique_ptr<Databases> dbs = pair.connect();
    Settings settings;
    AppOutputChannels outputs;
    Notices notices;
    MovingClock clock;
    LineList printerSettings;
    PrintDocument printBuffer;
    RelayContext ctx;
    RelayCycle cycle { ctx };
};

// After the file's seconds the job on the switched-off printer is cancelled
// and the ticket prints once on the fallback, marked with where it should have
// gone; the history shows it.
TEST_F(FallbackPrinterTest, JobNotPrintedInTimeIsCancelledAndPrintsOnceOnTheFallback)
{
    withFallback();
    const int job = firstJob();
    later(5);
    EXPECT_FALSE(printer.nextJob(1s).has_value()) << "went to the fallback before its time";
    EXPECT_NE(waitForJobEnd(kOffQueue, job, 100ms), IPP_JSTATE_CANCELED);

    later(6);
    const std::optional<QByteArray> fallback = printer.nextJob(20s);
    ASSERT_TRUE(fallback.has_value()) << notices.messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(fallback->startsWith(kMark + "\r\n")) << fallback->constData();
    EXPECT_TRUE(fallback->contains("FRITAS")) << fallback->constData();
    EXPECT_EQ(waitForJobEnd(kOffQueue, job, 10s), IPP_JSTATE_CANCELED);
    ASSERT_EQ(notices.messages.size(), 1);
    EXPECT_TRUE(notices.messages[0].startsWith(QStringLiteral("ZelborOff: não imprimiu em 10 s; impressão "
                                                              "cancelada; vai para a impressora reserva")))
        << notices.messages[0].toStdString();
    expectNoMoreJobs();

    const QList<RelayJournal::Entry> history = cycle.journal().history(clock.at.addDays(-1));
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history[0].fallback.state, RelayJournal::Fallback::State::Withdrawn);
    EXPECT_EQ(HistoryDestinationText(history[0]), QStringLiteral("ZelborOff + → reserva ZelborRaw (no lugar de ZelborOff)"));
    EXPECT_TRUE(history[0].allSent());
    EXPECT_EQ(pair.interfaceRows(QStringLiteral("select ID from RELAY_TICKET where STATE = 1")).size(), 1);
}

// Without a fallback printer nothing changes: the job waits on its queue and
// nothing else prints.
TEST_F(FallbackPrinterTest, WithoutAFallbackTheJobJustWaits)
{
    const int job = firstJob();
    later(120);
    later(120);
    EXPECT_FALSE(printer.nextJob(3s).has_value());
    EXPECT_NE(waitForJobEnd(kOffQueue, job, 100ms), IPP_JSTATE_CANCELED);
    EXPECT_TRUE(notices.messages.isEmpty()) << notices.messages.join(QLatin1Char('\n')).toStdString();
}

// A run that stopped after it recorded the divert and cancelled the job, but
// before the fallback went out, sends it once when it starts again; and one
// that stopped while the fallback was on its way (its job accepted, the
// journal not told) does not send it again.
TEST_F(FallbackPrinterTest, RestartAroundTheFallbackSendPrintsOnce)
{
    withFallback();
    const int job = firstJob();
    const qint64 id = pair.interfaceRows(QStringLiteral("select ID from RELAY_TICKET")).first().value(QStringLiteral("ID")).toLongLong();

    // The divert recorded and the job cancelled, as the fallback pass does,
    // then the run stops.
    ASSERT_NE(cycle.journal().divert(id, 0, kRawQueue, clock.at, true), nullptr);
    cupsCancelJob2(CUPS_HTTP_DEFAULT, kOffQueue.toLocal8Bit().constData(), job, 0);
    ASSERT_EQ(waitForJobEnd(kOffQueue, job, 10s), IPP_JSTATE_CANCELED);
    cycle.journal().reset();

    later(1);
    const std::optional<QByteArray> fallback = printer.nextJob(20s);
    ASSERT_TRUE(fallback.has_value()) << notices.messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(fallback->startsWith(kMark + "\r\n")) << fallback->constData();
    ASSERT_TRUE(waitForIdleQueue(kRawQueue, 15s));
    expectNoMoreJobs();

    // The run stops again just after the fallback job was accepted: the
    // journal holds the fallback send begun and not done.
    pair.execInterface(QStringLiteral("update RELAY_TICKET set STATE = 0, SENT2 = 0, BEGUN2 = 1 where ID = %1").arg(id));
    cycle.journal().reset();
    later(1);
    EXPECT_FALSE(printer.nextJob(3s).has_value()) << "the fallback printed twice";
    EXPECT_EQ(pair.interfaceRows(QStringLiteral("select ID from RELAY_TICKET where STATE = 1 and SENT2 = 1")).size(), 1);
}
