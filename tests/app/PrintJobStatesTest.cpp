#include <chrono>
#include <memory>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "app/AppOutputChannels.h"
#include "app/AppTitle.h"
#include "app/HistoryDialog.h"
#include "app/MainWindow.h"
#include "db/Databases.h"
#include "output/print/JobWatcher.h"
#include "relay/Clock.h"
#include "relay/RelayContext.h"
#include "relay/RelayCycle.h"
#include "support/RawPrinter.h"
#include "support/TestDatabases.h"

using namespace std::chrono_literals;
using namespace testsupport;

namespace {

QString label(const TFormPalms& w, const char* name)
{
    return w.findChild<QLabel*>(QString::fromLatin1(name))->text();
}

QString button(const TFormPalms& w, const char* name)
{
    return w.findChild<QPushButton*>(QString::fromLatin1(name))->text();
}

} // namespace

// The window with the program's real channels and job following, against
// the print system's test queues: ZelborOff is a receipt printer switched
// off (its jobs wait), ZelborRaw one that prints.
class PrintJobStatesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const QString& queue : { kOffQueue, kRawQueue }) {
            ASSERT_TRUE(queueExists(queue)) << queue.toStdString() << " missing: run setup_test_printers";
            resetQueue(queue);
        }
        AppTitle::set(QStringLiteral("Zelbor 20plus"));
        pair.insertAccount(Account { .id = 1, .mesa = QStringLiteral("12"), .vendedor = 3 });
        pair.insertAccount(Account { .id = 2, .mesa = QStringLiteral("15"), .vendedor = 3 });
        pair.insertWaiter(Waiter { .id = 1, .codigo = 3, .nome = QStringLiteral("ANA") });
        window.start(*dbs);
        window.setRelay(&cycle, &outputs);
        window.setRelayCycle([this] { cycle.runReported(); });
        window.setJobFollowing(JobFollowing::of(watcher));
        window.destinationBox(2)->setEditText(kOffQueue);
    }
    void TearDown() override
    {
        for (const QString& queue : { kOffQueue, kRawQueue })
            resetQueue(queue);
    }

    void item(int id, const char* mesa, const char* name)
    {
        pair.insertQueueItem(QueueItem { .id = id,
            .mesa = QString::fromUtf8(mesa),
            .imp = QStringLiteral("1"),
            .vend = 3,
            .nomep = QString::fromUtf8(name),
            .quant = 1 });
    }

    // The history's line of the table, newest first among its lines.
    QString historyLine(const QString& table, int nth = 0)
    {
        window.historyDialog()->reload();
        int seen = 0;
        for (const QString& line : window.historyDialog()->lines())
            if (line.contains(QStringLiteral(" | %1 | ").arg(table)) && seen++ == nth)
                return line;
        return {};
    }

    DatabasePair pair;
    SettingsFolderGuard folder { pair.folder() };
    std::unique_ptr<Databases> dbs = pair.connect();
    TFormPalms window;
    AppOutputChannels outputs;
    JobWatcher watcher;
    SystemClock clock;
    RelayContext ctx { *dbs, window, outputs, window, clock, window.printerSettingsLines(), window.printBuffer(),
        RegionalSettings::brazilian(), QStringLiteral("BAR") };
    RelayCycle cycle { ctx };
};

// Printer off: the history says the tickets wait in the printer's queue, the
// panel names the failure and counts it; a ticket moved to another printer
// prints there once, with the reprint mark, and its queued job is cancelled;
// the other prints when the printer comes back, and the history says so.
TEST_F(PrintJobStatesTest, ASwitchedOffPrinterIsToldUntilItPrintsAndAMovedTicketPrintsOnce)
{
    item(1, "000012", "Chopp");
    item(2, "000015", "Caipirinha");
    window.Timer2Timer();
    ASSERT_EQ(jobsOf(kOffQueue).size(), 2u);

    window.showHistory();
    HistoryDialog* history = window.historyDialog();
    ASSERT_NE(history, nullptr);
    EXPECT_TRUE(historyLine(QStringLiteral("000012")).endsWith(QStringLiteral("| na fila da impressora")))
        << historyLine(QStringLiteral("000012")).toStdString();
    EXPECT_TRUE(historyLine(QStringLiteral("000015")).endsWith(QStringLiteral("| na fila da impressora")));
    // Accepted by the print system is no failure yet.
    EXPECT_EQ(label(window, "RelayStateLabel"), QStringLiteral("Envio funcionando"));

    // Not printed within 30 s: a notice, counted, named on the panel, told
    // once with the window brought up.
    const int alertsBefore = window.alertCount();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            window.pollJobs();
            return window.noticeLines().size() == 2;
        },
        40000));
    EXPECT_EQ(window.noticeLines().size(), 2);
    EXPECT_EQ(label(window, "RelayStateLabel"), QStringLiteral("Envio funcionando, com falhas (2 avisos)"));
    EXPECT_TRUE(label(window, "RelayStateSince").startsWith(QStringLiteral("Falha: impressora ZelborOff")))
        << label(window, "RelayStateSince").toStdString();
    EXPECT_EQ(button(window, "NoticesButton"), QStringLiteral("Avisos (2)"));
    EXPECT_EQ(button(window, "ProblemsButton"), QStringLiteral("Pendências"));
    EXPECT_EQ(label(window, "ProblemsLabel"), QStringLiteral("Pendências do envio: nenhuma; impressões não concluídas: 2"));
    EXPECT_EQ(window.alertCount(), alertsBefore + 1);
    window.pollJobs();
    EXPECT_EQ(window.alertCount(), alertsBefore + 1) << "the same failure sounds once";

    // Table 15 moved to the printer that works.
    RawPrinterListener raw;
    ASSERT_TRUE(raw.listening());
    int line15 = -1;
    for (int i = 0; i < history->lines().size(); ++i)
        if (history->lines()[i].contains(QStringLiteral(" | 000015 | ")))
            line15 = i;
    ASSERT_GE(line15, 0);
    history->selectLine(line15);
    const int rawTarget = static_cast<int>(history->targetLabels().indexOf(kRawQueue));
    ASSERT_GE(rawTarget, 0);
    history->chooseTarget(rawTarget);
    history->reprintSelected();
    EXPECT_TRUE(history->statusText().contains(QStringLiteral("foi cancelado"))) << history->statusText().toStdString();
    const std::optional<QByteArray> moved = raw.nextJob(15s);
    ASSERT_TRUE(moved.has_value());
    EXPECT_TRUE(moved->startsWith("*** REIMPRESS\xC3" "O ") || moved->startsWith("*** REIMPRESS\xC3O "));
    EXPECT_TRUE(moved->contains("Caipirinha") || moved->contains("CAIPIRINHA"));
    EXPECT_FALSE(raw.nextJob(2s).has_value()) << "one copy only";
    int cancelled = 0;
    for (const JobInfo& job : jobsOf(kOffQueue))
        cancelled += job.state == IPP_JSTATE_CANCELED ? 1 : 0;
    EXPECT_EQ(cancelled, 1);
    EXPECT_TRUE(historyLine(QStringLiteral("000015")).endsWith(QStringLiteral("| reimpressão: impresso")))
        << historyLine(QStringLiteral("000015")).toStdString();
    EXPECT_TRUE(historyLine(QStringLiteral("000015"), 1).endsWith(QStringLiteral("| substituído pela reimpressão")))
        << historyLine(QStringLiteral("000015"), 1).toStdString();

    // The printer comes on: table 12 prints, table 15 does not print again.
    RawPrinterListener off(kOffPort);
    ASSERT_TRUE(off.listening());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return historyLine(QStringLiteral("000012")).endsWith(QStringLiteral("| impresso")); }, 100000))
        << historyLine(QStringLiteral("000012")).toStdString();
    const std::optional<QByteArray> printed = off.nextJob(5s);
    ASSERT_TRUE(printed.has_value());
    EXPECT_TRUE(printed->contains("Chopp") || printed->contains("CHOPP"));
    EXPECT_FALSE(off.nextJob(3s).has_value()) << "the moved ticket printed again";
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            window.pollJobs();
            return window.noticeLines().isEmpty();
        },
        10000));
    EXPECT_EQ(button(window, "NoticesButton"), QStringLiteral("Avisos"));
    EXPECT_EQ(label(window, "RelayStateLabel"), QStringLiteral("Envio funcionando"));
}

// While the viewer holds the relay the panel says so, and the queue is read
// all the same: rows waiting are counted.
TEST_F(PrintJobStatesTest, AnOpenViewerIsAPauseAndTheQueueIsStillCounted)
{
    window.setRelayCycle([this] {
        window.viewerHolding(true);
        item(3, "000012", "Suco");
        item(4, "000015", "Pastel");
        window.refreshQueueFigures();
        EXPECT_TRUE(label(window, "RelayStateLabel").startsWith(QStringLiteral("Envio em pausa: visualizador aberto desde ")))
            << label(window, "RelayStateLabel").toStdString();
        EXPECT_EQ(label(window, "QueueLabel"), QStringLiteral("Itens aguardando na fila: 2; contas a fechar: 0"));
        EXPECT_TRUE(label(window, "LastCycleLabel").startsWith(QStringLiteral("Ciclo em pausa desde ")));
        window.viewerHolding(false);
    });
    window.Timer2Timer();
    EXPECT_EQ(label(window, "RelayStateLabel").toStdString(), "Envio funcionando")
        << window.noticeLines().join(QLatin1Char('\n')).toStdString();
}
