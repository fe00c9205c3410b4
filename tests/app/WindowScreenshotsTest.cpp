/*
 * Drives the main window through a series of relay states against a seeded test database pair, and
 * saves a picture of the whole screen after each state for a person to look at. The accounts,
 * waiter, queue items and close request are inserted before the pair is connected. The window is
 * then started, given a real relay cycle over RecordingOutputs in which one printer fails, and
 * given a job-following pair whose problem query reports every watched job as stalled. Each stage
 * ticks the window or opens one of its panels, then hides or moves the floating windows so they do
 * not cover each other before the shot. The file numbers name the content, not the order of
 * shooting: the history picture numbered 4 is taken last.
 */
#include <memory>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/AppTitle.h"
#include "app/AquaLightSlate.h"
#include "app/HistoryDialog.h"
#include "app/MainWindow.h"
#include "app/ProblemsWindow.h"
#include "db/Databases.h"
#include "relay/RelayContext.h"
#include "relay/RelayCycle.h"
#include "relay/RelayFakes.h"
#include "support/TestDatabases.h"

using testsupport::Account;
using testsupport::QueueItem;
using testsupport::Waiter;

// Not part of the test run: pictures of the real window for a person to look
// at. Run it on a display, e.g.
//   xvfb-run -a -s "-screen 0 1280x800x24" env QT_QPA_PLATFORM=xcb
//     app_tests --gtest_also_run_disabled_tests --gtest_filter='*Screenshots*'
//   (one command line)
// The pictures go to $ZELBOR_SHOTS_DIR (default /tmp/window2-shots).
TEST(WindowScreenshots, DISABLED_StatePanelNoticesAndHistory)
{
    // mkpath also succeeds when the folder already exists, so repeated runs overwrite the earlier
    // pictures.
    const QString folder = qEnvironmentVariable("ZELBOR_SHOTS_DIR", QStringLiteral("/tmp/window2-shots"));
    ASSERT_TRUE(QDir().mkpath(folder));
    AquaLightSlate::apply(*qApp);
    AppTitle::set(QStringLiteral("Zelbor 20plus"));

    testsupport::DatabasePair pair;
    testsupport::SettingsFolderGuard guard(pair.folder());
    pair.insertAccount(Account { .id = 1, .mesa = QStringLiteral("12"), .vendedor = 3 });
    pair.insertAccount(Account { .id = 2, .mesa = QStringLiteral("15"), .vendedor = 3 });
    pair.insertWaiter(Waiter { .id = 1, .codigo = 3, .nome = QStringLiteral("ANA") });
    // Converts the C strings from UTF-8 so that accented item names reach the database intact.
    auto item = [&](int id, const char* mesa, const char* imp, int vend, const char* name, double quant) {
        pair.insertQueueItem(QueueItem { .id = id,
            .mesa = QString::fromUtf8(mesa),
            .imp = QString::fromUtf8(imp),
            .vend = vend,
            .nomep = QString::fromUtf8(name),
            .quant = quant });
    };
    // Queue rows name the table in the six-digit zero-padded form; the bare "12" used for a later
    // item is marked as not the table key.
    item(1, "000012", "1", 3, "Chopp 300ml", 2);
    item(2, "000012", "2", 3, "Porção de fritas", 1);
    item(3, "000015", "1", 3, "Caipirinha", 3);
    pair.insertCloseRequest(9, QStringLiteral("000015"), 3);
    auto dbs = pair.connect();

    TFormPalms window;
    window.start(*dbs);
    RecordingOutputs outputs;
    // This matches the text put in the third destination box below, so output to that destination
    // is the one that fails.
    outputs.failingPrinters = QStringList { QStringLiteral("Copa") };
    SystemClock clock;
    RelayContext ctx { *dbs, window, outputs, window, clock, window.printerSettingsLines(),
        window.printBuffer(), RegionalSettings::brazilian(), QStringLiteral("BAR DO EXEMPLO") };
    RelayCycle cycle(ctx);
    window.setRelay(&cycle, &outputs);
    QList<WatchedJob> watched;
    // The first callback records each watched job. The second ignores the time it is given and
    // reports every recorded job as a problem with a paused-queue message, which fills the
    // problems window.
    window.setJobFollowing({ [&](const WatchedJob& job) { watched.append(job); },
        [&](const QDateTime&) {
            QList<JobProblem> problems;
            for (const WatchedJob& job : watched)
                problems.append({ job,
                    QStringLiteral("a fila %1 está parada (pausada pelo administrador)").arg(job.queue) });
            return problems;
        } });
    window.destinationBox(1)->setEditText(QStringLiteral("Caixa"));
    window.destinationBox(2)->setEditText(QStringLiteral("Cozinha"));
    window.destinationBox(3)->setEditText(QStringLiteral("Copa"));
    window.move(40, 40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // The 400 ms wait lets pending repaints and timers run. Window id 0 grabs the whole primary
    // screen, so the floating notice, error and problems windows appear in the picture too.
    auto shoot = [&](const QString& name) {
        QTest::qWait(400);
        const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
        ASSERT_TRUE(screen.save(folder + QLatin1Char('/') + name));
    };

    // Idle: nothing failed yet.
    window.Timer2Timer();
    // The problems window may not exist yet, so it is checked for null before it is hidden.
    if (window.problemsWindow())
        window.problemsWindow()->hide();
    shoot(QStringLiteral("0-state-panel-idle.png"));

    // The state panel: a cycle ran, items wait, a row will never be relayed.
    window.setRelayCycle([&] { cycle.runReported(); });
    // Inserted before the tick, so the cycle sees this row. The next item is inserted after the
    // tick and only reaches the waiting counts through refreshQueueFigures.
    item(4, "12", "1", 3, "Pastel", 1); // not the table key
    window.Timer2Timer();
    item(5, "000012", "1", 3, "Suco de laranja", 1);
    window.refreshQueueFigures();
    if (window.problemsWindow())
        window.problemsWindow()->hide();
    // Notices raised by the cycle are dismissed so that the panel alone is in the picture.
    window.dismissNotices();
    shoot(QStringLiteral("1-state-panel.png"));

    // Relaying stopped.
    window.cycleFailed(QStringLiteral("Unable to complete network request to host \"127.0.0.1\".\n"
                                      "Failed to establish a connection."));
    // The error box is moved off the main window only if one was opened.
    if (window.cycleErrorBox())
        window.cycleErrorBox()->move(660, 60);
    shoot(QStringLiteral("2-relay-stopped.png"));
    // Clears the stopped state before the next stage.
    window.cycleSucceeded();

    // Notices: a failed output (its ticket tried again after its pause) and
    // print jobs that have not printed.
    QTest::qWait(2100);
    window.Timer2Timer();
    // Calls the problem query set above, which turns every watched job into a problem.
    window.pollJobs();
    window.showNotices();
    // The notice window is found by object name and is dereferenced without a check, so
    // showNotices must have created it.
    window.findChild<QWidget*>(QStringLiteral("NoticeWindow"))->move(660, 60);
    window.showProblems();
    window.problemsWindow()->move(40, 520);
    shoot(QStringLiteral("3-notices-and-problems.png"));
    window.dismissNotices();
    window.problemsWindow()->hide();

    // "Pendências" and "Avisos" alone, at the sizes they open with.
    window.showProblems();
    window.problemsWindow()->move(40, 60);
    shoot(QStringLiteral("5-problems-alone.png"));
    window.problemsWindow()->hide();
    window.settingsProblem(
        QStringLiteral("ImpPalm.INI, linha 14: tamanho de fonte 300 fora do intervalo de 6 a 72 "
                       "pontos; usado o tamanho 8"));
    window.findChild<QWidget*>(QStringLiteral("NoticeWindow"))->move(40, 60);
    shoot(QStringLiteral("6-notices-alone.png"));
    window.dismissNotices();

    // The viewer holds the relay.
    window.setRelayCycle([&] {
        window.viewerHolding(true);
        window.refreshQueueFigures();
        shoot(QStringLiteral("7-viewer-open.png"));
        window.viewerHolding(false);
    });
    window.Timer2Timer();
    // Restores the real cycle for the failing stage.
    window.setRelayCycle([&] { cycle.runReported(); });

    // Failing, with the counts on the buttons.
    window.Timer2Timer();
    window.pollJobs();
    if (window.problemsWindow())
        window.problemsWindow()->hide();
    window.findChild<QWidget*>(QStringLiteral("NoticeWindow"))->hide();
    shoot(QStringLiteral("8-state-panel-failing.png"));

    // The history.
    window.showHistory();
    window.historyDialog()->move(300, 200);
    shoot(QStringLiteral("4-history.png"));
    window.historyDialog()->hide();
}
