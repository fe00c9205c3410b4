/*
 * Checks that the print destination boxes and the reprint list follow CUPS queues being added and
 * removed while the main window is open. A relay cycle is built around the window, and the history
 * dialog is opened with a line selected. The test adds a private queue with lpadmin, calls
 * refreshPrinters, then removes the queue and refreshes again. Across both refreshes, the kitchen
 * box must keep its typed text and cursor, gain exactly one item, and afterwards return to its
 * former list.
 */
#include <cstdlib>
#include <memory>

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QProcess>
#include <gtest/gtest.h>

#include "app/AppTitle.h"
#include "app/HistoryDialog.h"
#include "app/MainWindow.h"
#include "db/Databases.h"
#include "output/print/PrinterList.h"
#include "relay/RelayContext.h"
#include "relay/RelayCycle.h"
#include "relay/RelayFakes.h"
#include "support/TestDatabases.h"

namespace {

// Returns true only when the program started, finished within 20 s, exited normally and returned
// 0. A timeout or a failed start gives false.
bool runs(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

// A CUPS queue of this test alone, removed at the end.
class AddedQueue {
public:
    explicit AddedQueue(QString name)
        : m_name(std::move(name))
    {
    }
    // Removing in the destructor takes the queue away even when an ASSERT ends the test early.
    ~AddedQueue() { remove(); }
    // Adds an enabled queue whose device is a socket on port 9199 of the local host.
    bool add() const
    {
        return runs(QStringLiteral("lpadmin"),
            { QStringLiteral("-p"), m_name, QStringLiteral("-E"), QStringLiteral("-v"),
                QStringLiteral("socket://127.0.0.1:9199") });
    }
    // The result is ignored, so removing a queue that is not there is harmless.
    void remove() const { runs(QStringLiteral("lpadmin"), { QStringLiteral("-x"), m_name }); }
    const QString& name() const { return m_name; }

private:
    QString m_name;
};

QStringList items(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out.append(box->itemText(i));
    return out;
}

} // namespace

// A queue added to the print system after start shows in every destination
// box and in the reprint list at the next refresh, and goes when removed;
// the boxes' texts, the live settings, stay as they were.
TEST(PrinterLists, FollowThePrintSystemWithoutARestart)
{
    // lpstat -r fails when no scheduler answers, and the test is then skipped rather than failed.
    if (!runs(QStringLiteral("lpstat"), { QStringLiteral("-r") }))
        GTEST_SKIP() << "no CUPS scheduler";
    AppTitle::set(QStringLiteral("Zelbor 20plus"));
    testsupport::DatabasePair pair;
    testsupport::SettingsFolderGuard folder(pair.folder());
    pair.insertAccount(testsupport::Account { .id = 1, .mesa = QStringLiteral("12"), .vendedor = 3 });
    pair.insertWaiter(testsupport::Waiter { .id = 1, .codigo = 3, .nome = QStringLiteral("ANA") });
    pair.insertQueueItem(testsupport::QueueItem { .id = 1,
        .mesa = QStringLiteral("000012"),
        .imp = QStringLiteral("1"),
        .vend = 3,
        .nomep = QStringLiteral("Suco") });
    auto dbs = pair.connect();
    // The process id in the name keeps parallel runs from sharing one queue.
    AddedQueue queue(QStringLiteral("ZelborAdded%1").arg(QCoreApplication::applicationPid()));
    // This clears any queue left with this name, so the "before" list below does not already hold
    // it.
    queue.remove();

    TFormPalms window;
    window.start(*dbs);
    RecordingOutputs outputs;
    SystemClock clock;
    RelayContext ctx { *dbs, window, outputs, window, clock, window.printerSettingsLines(),
        window.printBuffer(), RegionalSettings::brazilian(), QStringLiteral("BAR") };
    RelayCycle cycle { ctx };
    window.setRelay(&cycle, &outputs);
    QComboBox* kitchen = window.destinationBox(2);
    // Text that is not one of the box's items must survive the refreshes unchanged.
    kitchen->setEditText(QStringLiteral("Cozinha nova"));
    cycle.runReported();
    window.showHistory();
    ASSERT_NE(window.historyDialog(), nullptr);
    // Selecting a line fills the dialog's target labels, which are checked before and after the
    // queue appears.
    window.historyDialog()->selectLine(0);
    ASSERT_FALSE(window.historyDialog()->targetLabels().isEmpty());
    EXPECT_FALSE(window.historyDialog()->targetLabels().contains(queue.name()));
    // The cursor is set here so that the check after the refresh can show the edit was not reset.
    kitchen->lineEdit()->setCursorPosition(3);
    const QStringList before = items(kitchen);
    ASSERT_FALSE(before.contains(queue.name()));

    ASSERT_TRUE(queue.add());
    // The print system lists the queue at once, but the boxes change only when refreshPrinters
    // runs.
    EXPECT_TRUE(PrinterList::installed().contains(queue.name()));
    window.refreshPrinters();
    for (int box = 1; box <= 5; ++box) {
        const QStringList now = items(window.destinationBox(box));
        EXPECT_TRUE(now.contains(queue.name())) << box;
        // Printers first, the fixed words after them.
        EXPECT_LT(now.indexOf(queue.name()), now.indexOf(QStringLiteral("Informar Porta"))) << box;
    }
    EXPECT_EQ(items(kitchen).size(), before.size() + 1);
    EXPECT_EQ(kitchen->currentText(), QStringLiteral("Cozinha nova"));
    EXPECT_EQ(window.destinationText(2), QStringLiteral("Cozinha nova"));
    EXPECT_EQ(kitchen->lineEdit()->cursorPosition(), 3);

    // The open reprint list offers it as well.
    EXPECT_TRUE(window.historyDialog()->targetLabels().contains(queue.name()));

    queue.remove();
    window.refreshPrinters();
    // The whole list is compared, so both the items and their order must come back as before.
    EXPECT_EQ(items(kitchen), before);
    EXPECT_FALSE(window.historyDialog()->targetLabels().contains(queue.name()));
    EXPECT_EQ(kitchen->currentText(), QStringLiteral("Cozinha nova"));
}
