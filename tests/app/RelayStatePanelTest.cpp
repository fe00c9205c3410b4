#include <memory>
#include <stdexcept>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "app/AppTitle.h"
#include "app/HistoryDialog.h"
#include "app/MainWindow.h"
#include "app/ProblemsWindow.h"
#include "app/StuckRowsDialog.h"
#include "db/Databases.h"
#include "relay/RelayContext.h"
#include "relay/RelayCycle.h"
#include "relay/RelayFakes.h"
#include "support/TestDatabases.h"

using testsupport::Account;
using testsupport::QueueItem;
using testsupport::Waiter;

namespace {

// Answers every modal message box while it lives and keeps what it said.
class ModalBoxes {
public:
    ModalBoxes()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            texts.append(box->text());
            box->done(QMessageBox::Ok);
        });
        m_timer.start();
    }
    QStringList texts;

private:
    QTimer m_timer;
};

template <typename T = QLabel> T* child(const QObject& parent, const char* name)
{
    T* found = parent.findChild<T*>(QString::fromLatin1(name));
    if (!found)
        throw std::runtime_error(std::string("no child named ") + name);
    return found;
}

QString text(const TFormPalms& w, const char* label)
{
    return child(w, label)->text();
}

// The controls the design places, by name, and the ones the state panel adds.
const char* const kDesigned[] = { "TopBar", "BannerLabel1", "BannerLabel2", "BannerLabel3", "ComboBox1",
    "CaptionComboBox1", "ComboBox2", "CaptionComboBox2", "ComboBox3", "CaptionComboBox3", "ComboBox4",
    "CaptionComboBox4", "ComboBox5", "CaptionComboBox5", "CheckBox1", "Edit22", "CaptionEdit22", "Edit28",
    "CaptionEdit28", "RadioGroup1", "RadioGroup2", "BitBtn1", "Button3", "BottomBar" };
const char* const kAdded[] = { "StatePanel", "HistoryButton", "ProblemsButton", "NoticesButton" };

} // namespace

class RelayStatePanelLayoutTest : public ::testing::Test {
protected:
    void SetUp() override { AppTitle::set(QStringLiteral("Zelbor 20plus")); }
    ModalBoxes m_boxes;
};

// The state panel and its buttons sit in the free area at the left: they
// cover no designed control, move none, and the designed controls look the
// same pixel for pixel with or without them. The port panel still opens
// over them.
TEST_F(RelayStatePanelLayoutTest, StaysInTheFreeAreaAndLeavesTheDesignedControlsAlone)
{
    TFormPalms w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QWidget* client = child<QWidget>(w, "ClientArea");
    for (const char* added : kAdded) {
        const QRect area = child<QWidget>(w, added)->geometry();
        EXPECT_TRUE(QRect(0, 0, 410, 400).contains(area)) << added;
        EXPECT_GE(area.top(), 165) << added; // below the banner lines
        for (const char* designed : kDesigned)
            EXPECT_FALSE(area.intersects(child<QWidget>(w, designed)->geometry()))
                << added << " over " << designed;
    }

    auto grabDesigned = [&] {
        QList<QImage> images;
        const QImage whole = client->grab().toImage();
        for (const char* designed : kDesigned)
            images.append(whole.copy(child<QWidget>(w, designed)->geometry()));
        return images;
    };
    const QList<QImage> with = grabDesigned();
    for (const char* added : kAdded)
        child<QWidget>(w, added)->hide();
    const QList<QImage> without = grabDesigned();
    for (int i = 0; i < with.size(); ++i)
        EXPECT_TRUE(with[i] == without[i]) << kDesigned[i];
    for (const char* added : kAdded)
        child<QWidget>(w, added)->show();

    QWidget* ports = child<QWidget>(w, "Panel1");
    ports->show();
    const QPoint overlap(200, 200); // inside both panels
    ASSERT_TRUE(child<QWidget>(w, "StatePanel")->geometry().contains(overlap));
    QWidget* top = client->childAt(overlap);
    EXPECT_TRUE(top == ports || ports->isAncestorOf(top));
}

// Dragged to another size, the window comes back to its own; maximised it
// fills the screen, and restored it has its size again.
TEST_F(RelayStatePanelLayoutTest, KeepsItsSizeButCanBeMaximised)
{
    TFormPalms w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.resize(800, 520);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.size() == QSize(595, 457); }, 2000))
        << w.width() << "x" << w.height();
    w.resize(400, 300); // below the minimum is refused by Qt itself
    QTest::qWait(300);
    EXPECT_EQ(w.size(), QSize(595, 457));

    w.showMaximized();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.width() > 595; }, 2000));
    QTest::qWait(300);
    EXPECT_GT(w.width(), 595);
    EXPECT_TRUE(w.isMaximized());
    w.showNormal();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.size() == QSize(595, 457); }, 2000));
}

TEST_F(RelayStatePanelLayoutTest, ShowsARelayStopUntilACycleGoesThrough)
{
    TFormPalms w;
    EXPECT_EQ(text(w, "RelayStateLabel"), QStringLiteral("Envio ainda não começou"));
    EXPECT_EQ(text(w, "LastCycleLabel"), QStringLiteral("Último ciclo: nenhum ainda"));

    // The reason in the operator's words; the server's own in the tip.
    w.setRelayCycle([] { throw std::runtime_error("Error reading data from the connection."); });
    w.Timer2Timer();
    EXPECT_EQ(
        text(w, "RelayStateLabel"), QStringLiteral("Envio parado: A conexão com o banco de dados caiu."));
    EXPECT_TRUE(child(w, "RelayStateLabel")
                    ->toolTip()
                    .contains(QStringLiteral("Error reading data from the connection.")));
    const QString since = text(w, "RelayStateSince");
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Parado desde \\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d"))
                    .match(since)
                    .hasMatch())
        << since.toStdString();
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^Último ciclo: \\d\\d:\\d\\d:\\d\\d, durou \\d+,\\d\\d s$"))
            .match(text(w, "LastCycleLabel"))
            .hasMatch())
        << text(w, "LastCycleLabel").toStdString();
    ASSERT_NE(w.cycleErrorBox(), nullptr);
    EXPECT_TRUE(w.cycleErrorBox()->isVisible());

    // Another error: the reason follows, the time it stopped stays.
    QTest::qWait(1100);
    w.setRelayCycle([] { throw std::runtime_error("Dynamic SQL Error\nTable unknown\nCABMESA"); });
    w.Timer2Timer();
    EXPECT_TRUE(text(w, "RelayStateLabel")
                    .startsWith(QStringLiteral("Envio parado: O banco de dados não tem uma tabela")))
        << text(w, "RelayStateLabel").toStdString();
    EXPECT_EQ(text(w, "RelayStateSince"), since);

    // A cycle that reports its own failure (as the relay does) is no success.
    w.setRelayCycle([&w] { w.cycleFailed(QStringLiteral("Erro desconhecido no ciclo de envio.")); });
    w.Timer2Timer();
    EXPECT_EQ(
        text(w, "RelayStateLabel"), QStringLiteral("Envio parado: Erro desconhecido no ciclo de envio."));

    w.setRelayCycle([] {});
    w.Timer2Timer();
    EXPECT_EQ(text(w, "RelayStateLabel"), QStringLiteral("Envio funcionando"));
    EXPECT_TRUE(text(w, "RelayStateSince").startsWith(QStringLiteral("Sem falhas desde ")));
    EXPECT_FALSE(w.cycleErrorBox()->isVisible());

    // A long reason is cut to the panel's width; the whole of it is in the tip.
    const QString longReason
        = QStringLiteral("Error while trying to open file\nNo such file or directory ").repeated(4).trimmed();
    w.cycleFailed(longReason);
    QLabel* state = child(w, "RelayStateLabel");
    EXPECT_LE(state->sizeHint().width(), state->width());
    EXPECT_EQ(state->toolTip(),
        QStringLiteral(
            "Envio parado: O arquivo do banco de dados não foi encontrado ou não pôde ser aberto.\n\n"
            "Texto do erro: ")
            + longReason);
    w.cycleSucceeded();
    EXPECT_EQ(state->text(), QStringLiteral("Envio funcionando"));
}

TEST_F(RelayStatePanelLayoutTest, FailedOutputsShowTheirItemsAndCountRepeatedAttempts)
{
    TFormPalms w;
    const OutputFailure failure { QDateTime(QDate(2024, 3, 5), QTime(12, 30, 15)), QStringLiteral("000012"),
        QStringLiteral("Ana"), 2, QStringLiteral("Copa"), QStringLiteral("impressora fora de linha"),
        { QStringLiteral("2 x Chopp"), QStringLiteral("1 x Suco de laranja") } };
    w.outputFailed(failure);
    EXPECT_TRUE(w.noticesShown());
    w.findChild<QWidget*>(QStringLiteral("NoticeWindow"))->hide(); // closed, not dismissed
    w.outputFailed(failure); // the ticket tried again after its pause
    EXPECT_FALSE(w.noticesShown());
    ASSERT_EQ(w.noticeLines().size(), 1);
    const QString line = w.noticeLines()[0];
    for (const char* part : { "000012", "Ana", "imp 2", "Copa", "(2 tentativas)\n",
             "\n    motivo: impressora fora de linha", "\n    itens: 2 x Chopp; 1 x Suco de laranja" })
        EXPECT_TRUE(line.contains(QString::fromUtf8(part))) << part << " in " << line.toStdString();

    w.settingsProblem(QStringLiteral("ImpPalm.INI linha 14: tamanho de fonte 300 fora de 6 a 20"));
    ASSERT_EQ(w.noticeLines().size(), 2);
    EXPECT_TRUE(w.noticeLines()[1].contains(QStringLiteral("tamanho de fonte 300")));
    w.dismissNotices();
    EXPECT_TRUE(w.noticeLines().isEmpty());
}

// The jobs the relay sent are handed to the job following; its answers are
// lines of the notice list that go away by themselves once the job printed.
TEST_F(RelayStatePanelLayoutTest, PrintJobsThatHaveNotPrintedAreListedUntilTheyPrint)
{
    TFormPalms w;
    QList<WatchedJob> watched;
    QList<JobProblem> answer;
    int polls = 0;
    w.setJobFollowing({ [&](const WatchedJob& job) { watched.append(job); },
        [&](const QDateTime&) {
            ++polls;
            return answer;
        } });
    const QTimer* jobTimer = child<QTimer>(w, "JobTimer");
    EXPECT_TRUE(jobTimer->isActive());
    EXPECT_EQ(jobTimer->interval(), 2000);

    SentJob sent;
    sent.title = QStringLiteral("Zelbor Tablet pedido 7-1");
    sent.queue = QStringLiteral("ZelborRaw");
    sent.jobId = 321;
    sent.printerAsked = QStringLiteral("zelborraw");
    sent.tableKey = QStringLiteral("000012");
    sent.waiter = QStringLiteral("ANA");
    sent.slot = 2;
    sent.items = { QStringLiteral("2 x Chopp") };
    sent.sent = QDateTime(QDate(2024, 12, 9), QTime(21, 5, 33));
    RelayNotices& notices = w;
    notices.jobSent(sent);
    ASSERT_EQ(watched.size(), 1);
    const WatchedJob& job = watched[0];
    EXPECT_EQ(job.title, sent.title);
    EXPECT_EQ(job.queue, sent.queue);
    EXPECT_EQ(job.jobId, 321);
    EXPECT_EQ(job.printerAsked, sent.printerAsked);
    EXPECT_EQ(job.tableKey, sent.tableKey);
    EXPECT_EQ(job.waiter, sent.waiter);
    EXPECT_EQ(job.slot, 2);
    EXPECT_EQ(job.items, sent.items);
    EXPECT_EQ(job.sent, sent.sent);

    w.pollJobs();
    EXPECT_FALSE(w.noticesShown());
    EXPECT_TRUE(w.noticeLines().isEmpty());

    answer = { JobProblem { job, QStringLiteral("a fila ZelborRaw está parada") } };
    w.pollJobs();
    EXPECT_TRUE(w.noticesShown());
    ASSERT_EQ(w.noticeLines().size(), 1);
    const QString line = w.noticeLines()[0];
    for (const char* part : { "09/12/2024 21:05:33", "impressora ZelborRaw", "mesa 000012", "garçom ANA",
             "imp 2", "a fila ZelborRaw está parada", "itens: 2 x Chopp" })
        EXPECT_TRUE(line.contains(QString::fromUtf8(part))) << part << " in " << line.toStdString();

    // Printed at last: the line goes.
    answer.clear();
    w.pollJobs();
    EXPECT_TRUE(w.noticeLines().isEmpty());

    // Dismissed, the same problem stays off the list; a new reason comes back.
    answer = { JobProblem { job, QStringLiteral("a fila ZelborRaw está parada") } };
    w.pollJobs();
    w.dismissNotices();
    w.pollJobs();
    EXPECT_TRUE(w.noticeLines().isEmpty());
    EXPECT_FALSE(w.noticesShown());
    answer = { JobProblem { job, QStringLiteral("o trabalho foi cancelado") } };
    w.pollJobs();
    ASSERT_EQ(w.noticeLines().size(), 1);
    EXPECT_TRUE(w.noticeLines()[0].contains(QStringLiteral("cancelado")));
    EXPECT_TRUE(w.noticesShown());

    // The timer does the polling.
    const int before = polls;
    EXPECT_TRUE(QTest::qWaitFor([&] { return polls > before; }, 3000));
}

// A started window with a real relay on fresh databases: the relay reads the
// window's boxes and reports to it; outputs are recorded.
class RelayStatePanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppTitle::set(QStringLiteral("Zelbor 20plus"));
        pair.insertAccount(Account { .id = 1, .mesa = QStringLiteral("12"), .vendedor = 3 });
        pair.insertWaiter(Waiter { .id = 1, .codigo = 3, .nome = QStringLiteral("ANA") });
        window.start(*dbs);
        window.setRelay(&cycle, &outputs);
        window.destinationBox(1)->setEditText(QStringLiteral("Caixa"));
        window.destinationBox(2)->setEditText(QStringLiteral("Cozinha"));
        window.destinationBox(3)->setEditText(QStringLiteral("Copa"));
    }

    void item(int id, const char* mesa, const char* imp, int vend, const char* name, double quant = 1)
    {
        pair.insertQueueItem(QueueItem { .id = id,
            .mesa = QString::fromUtf8(mesa),
            .imp = QString::fromUtf8(imp),
            .vend = vend,
            .nomep = QString::fromUtf8(name),
            .quant = quant });
    }

    testsupport::DatabasePair pair;
    testsupport::SettingsFolderGuard folder { pair.folder() };
    ModalBoxes boxes;
    std::unique_ptr<Databases> dbs = pair.connect();
    TFormPalms window;
    RecordingOutputs outputs;
    SystemClock clock;
    RelayContext ctx { *dbs, window, outputs, window, clock, window.printerSettingsLines(),
        window.printBuffer(), RegionalSettings::brazilian(), QStringLiteral("BAR") };
    RelayCycle cycle { ctx };
};

TEST_F(RelayStatePanelTest, ShowsTheQueueAndTheRowsThatWillNeverBeRelayed)
{
    EXPECT_TRUE(child<QTimer>(window, "ReportTimer")->isActive());
    item(1, "000012", "1", 3, "Chopp", 2);
    item(2, "000012", "2", 3, "Suco");
    item(3, "12", "1", 3, "Pastel"); // not the table key
    item(4, "000012", "8", 3, "Caldo"); // no such slot
    pair.insertCloseRequest(9, QStringLiteral("000012"), 2);

    window.refreshQueueFigures();
    EXPECT_EQ(text(window, "QueueLabel"), QStringLiteral("Itens aguardando na fila: 2; contas a fechar: 1"));
    EXPECT_EQ(text(window, "StuckRowsLabel"), QStringLiteral("Linhas que nunca serão enviadas: 2"));
    EXPECT_EQ(text(window, "RelayedTodayLabel"), QStringLiteral("Itens enviados hoje: 0"));

    child<QPushButton>(window, "StuckRowsButton")->click();
    ASSERT_NE(window.stuckRowsDialog(), nullptr);
    EXPECT_TRUE(window.stuckRowsDialog()->isVisible());
    const QStringList lines = window.stuckRowsDialog()->lines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("3 | 12 | 3 | 1 | 1 x Pastel | mesa sem conta aberta"));
    EXPECT_EQ(lines[1], QStringLiteral("4 | 000012 | 3 | 8 | 1 x Caldo | impressora fora de 0 a 5"));

    cycle.runReported();
    window.refreshQueueFigures();
    EXPECT_EQ(text(window, "QueueLabel"), QStringLiteral("Itens aguardando na fila: 0; contas a fechar: 0"));
    EXPECT_EQ(text(window, "RelayedTodayLabel"), QStringLiteral("Itens enviados hoje: 2"));
    EXPECT_EQ(window.stuckRowsDialog()->lines().size(), 2); // the open list follows

    // The suite cannot be read: said so, and the rest stays.
    pair.execSuite(QStringLiteral("DROP TABLE vendedor"));
    window.refreshQueueFigures();
    EXPECT_TRUE(
        text(window, "QueueLabel").startsWith(QStringLiteral("Fila dos tablets: não pôde ser lida (")))
        << text(window, "QueueLabel").toStdString();
    EXPECT_EQ(text(window, "RelayedTodayLabel"), QStringLiteral("Itens enviados hoje: 2"));
    EXPECT_TRUE(boxes.texts.isEmpty());
}

// A ticket whose printer fails is set aside: the window lists it with its
// items and reason, and "Dispensar" takes it off the list through the relay.
TEST_F(RelayStatePanelTest, ListsWhatIsSetAsideAndDismissesIt)
{
    outputs.failingPrinters = QStringList { QStringLiteral("Copa") };
    item(1, "000012", "2", 3, "Chopp", 2);
    item(2, "000012", "2", 3, "Suco");
    item(3, "000012", "1", 3, "Pastel");
    cycle.runReported();

    ASSERT_EQ(window.problems().size(), 1);
    ASSERT_NE(window.problemsWindow(), nullptr);
    EXPECT_TRUE(window.problemsWindow()->isVisible()); // a new problem brings the list up
    EXPECT_EQ(text(window, "ProblemsLabel"), QStringLiteral("Pendências do envio: 1"));
    const QStringList lines = window.problemsWindow()->lines();
    ASSERT_EQ(lines.size(), 1);
    for (const char* part : { "pedido", "mesa 000012", "garçom ANA", "imp 2", "impressora fora de linha",
             "1 falha", "\n    itens: ", "2 x Chopp", "1 x Suco" })
        EXPECT_TRUE(lines[0].contains(QString::fromUtf8(part))) << part << " in " << lines[0].toStdString();
    // The failed output is a notice as well, with its items.
    ASSERT_EQ(window.noticeLines().size(), 1);
    EXPECT_TRUE(window.noticeLines()[0].contains(QStringLiteral("2 x Chopp")));
    EXPECT_TRUE(window.noticeLines()[0].contains(QStringLiteral("1 x Suco")));

    // The same problem again does not bring the closed list back.
    window.problemsWindow()->hide();
    window.problemsChanged(window.problems());
    EXPECT_FALSE(window.problemsWindow()->isVisible());

    QPushButton* dismiss = window.problemsWindow()->dismissButton(0);
    ASSERT_NE(dismiss, nullptr);
    EXPECT_EQ(dismiss->text(), QStringLiteral("Dispensar"));
    EXPECT_EQ(child<QPushButton>(window, "ProblemsButton")->text(), QStringLiteral("Pendências (1)"));

    // "Dispensar" asks; cancelled, nothing changes.
    QList<DismissChoice> answers { DismissChoice::Cancel, DismissChoice::HideOnly };
    int asked = 0;
    window.setDismissChooser([&](const RelayProblem& p) {
        EXPECT_EQ(p.tableKey, QStringLiteral("000012"));
        return answers.value(asked++);
    });
    dismiss->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return asked == 1; }, 2000));
    EXPECT_EQ(window.problems().size(), 1);

    // Hidden: off the list, still tried, and not "nothing".
    window.problemsWindow()->dismissButton(0)->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.problems().isEmpty(); }, 2000));
    EXPECT_TRUE(window.problemsWindow()->lines().isEmpty());
    EXPECT_EQ(text(window, "ProblemsLabel"), QStringLiteral("Pendências do envio: nenhuma; ocultas ainda falhando: 1"));
    EXPECT_TRUE(child(*window.problemsWindow(), "ProblemsHeading")->text().contains(QStringLiteral("Ocultos da lista e ainda falhando: 1")));
    const auto rows
        = pair.interfaceRows(QStringLiteral("select DISMISSED from RELAY_TICKET where ERROR <> ''"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value(QStringLiteral("DISMISSED")).toInt(), 1);
}

// "Já entregue à mão": the relay stops sending the ticket, its items reach
// the suite once, and the history says so.
TEST_F(RelayStatePanelTest, ADiscardedTicketIsRecordedAndNeverPrintedLater)
{
    outputs.failingPrinters = QStringList { QStringLiteral("Copa") };
    item(1, "000012", "2", 3, "Chopp", 2);
    cycle.runReported();
    ASSERT_EQ(window.problems().size(), 1);
    EXPECT_EQ(window.alertCount(), 1) << "a new failure comes to the front with a sound, once";
    EXPECT_TRUE(text(window, "RelayStateLabel").startsWith(QStringLiteral("Envio funcionando, com falhas")));
    window.setDismissChooser([](const RelayProblem&) { return DismissChoice::DeliveredByHand; });
    window.problemsWindow()->dismissButton(0)->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.problems().isEmpty(); }, 2000));
    EXPECT_EQ(child<QPushButton>(window, "ProblemsButton")->text(), QStringLiteral("Pendências"));
    outputs.failingPrinters.clear();
    QTest::qWait(2100);
    cycle.runReported();
    cycle.runReported();
    EXPECT_TRUE(outputs.sent.isEmpty());
    EXPECT_EQ(pair.suiteRows(QStringLiteral("select * from mesa")).size(), 1);
    window.showHistory();
    ASSERT_EQ(window.historyDialog()->lines().size(), 1);
    EXPECT_TRUE(window.historyDialog()->lines()[0].endsWith(QStringLiteral("| descartado pelo operador")))
        << window.historyDialog()->lines()[0].toStdString();
}

// Today's tickets and bills, newest first, with their state; any can be
// printed again where it went or on another printer.
TEST_F(RelayStatePanelTest, HistoryListsTodaysDocumentsAndReprintsThem)
{
    outputs.failingPrinters = QStringList { QStringLiteral("Copa") };
    item(1, "000012", "1", 3, "Chopp", 2);
    item(2, "000012", "2", 3, "Suco");
    cycle.runReported();
    pair.insertCloseRequest(9, QStringLiteral("000012"), 2);
    cycle.runReported();
    const int sentBefore = static_cast<int>(outputs.sent.size());
    ASSERT_EQ(sentBefore, 2); // the kitchen ticket and the bill

    child<QPushButton>(window, "HistoryButton")->click();
    HistoryDialog* history = window.historyDialog();
    ASSERT_NE(history, nullptr);
    EXPECT_TRUE(history->isVisible());
    const QStringList lines = history->lines();
    ASSERT_EQ(lines.size(), 3);
    // The recording channels know no print job: handed over is all there is.
    EXPECT_TRUE(lines[0].contains(QStringLiteral("| conta | Caixa | (conta da mesa) | entregue à impressão")))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains(
        QStringLiteral("| 000012 | ANA | 2 | Copa | 1 x Suco | falhou (impressora fora de linha)")))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[2].contains(QStringLiteral("| 000012 | ANA | 1 | Cozinha | 2 x Chopp | entregue à impressão")))
        << lines[2].toStdString();
    EXPECT_EQ(history->lineReprintButton(0), nullptr);
    EXPECT_EQ(history->lineReprintButton(2), nullptr);
    QPushButton* again = history->lineReprintButton(1);
    ASSERT_NE(again, nullptr);

    // The failed ticket reprinted where it belongs fails while the printer does.
    again->click();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return history->statusText().startsWith(QStringLiteral("A reimpressão falhou: ")); }, 2000))
        << history->statusText().toStdString();
    // The failed try is a line of its own; the ticket is below it.
    ASSERT_EQ(history->lines().size(), 4);
    again = history->lineReprintButton(2);
    ASSERT_NE(again, nullptr);
    outputs.failingPrinters.clear();
    again->click();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return history->statusText().startsWith(QStringLiteral("Enviado para reimpressão em Copa")); }, 2000))
        << history->statusText().toStdString();
    ASSERT_EQ(outputs.sent.size(), sentBefore + 1);
    EXPECT_EQ(outputs.sent.last().target, QStringLiteral("Copa"));
    EXPECT_TRUE(outputs.sent.last().lines.value(0).startsWith(QStringLiteral("*** REIMPRESSÃO ")));
    // The reprint took the place of the ticket set aside, and is a line of
    // its own: the newest, before the failed try.
    const QStringList after = history->lines();
    ASSERT_EQ(after.size(), 5) << after.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(after[0].endsWith(QStringLiteral("| reimpressão: entregue à impressão"))) << after[0].toStdString();
    EXPECT_TRUE(after[1].endsWith(QStringLiteral("| reimpressão: falhou (impressora fora de linha)")))
        << after[1].toStdString();
    EXPECT_EQ(outputs.sent.last().lines.mid(1), history->entries()[0].document.lines);
    EXPECT_TRUE(window.problems().isEmpty());
    cycle.runReported();
    EXPECT_EQ(outputs.sent.size(), sentBefore + 1) << "the ticket set aside went again";
    history->reload();

    // The bill, on another printer of the list.
    ASSERT_TRUE(history->lines()[2].contains(QStringLiteral("| conta |"))) << history->lines()[2].toStdString();
    history->selectLine(2);
    const QStringList targets = history->targetLabels();
    ASSERT_GE(targets.size(), 1);
    EXPECT_EQ(targets[0], QStringLiteral("Destino do pedido: Caixa"));
    if (targets.size() > 1) {
        history->chooseTarget(1);
        history->reprintSelected();
        EXPECT_EQ(outputs.sent.last().target, targets[1]);
        EXPECT_EQ(outputs.sent.last().lines.mid(1), history->entries()[0].document.lines);
        EXPECT_EQ(outputs.sent.last().preamble, history->entries()[0].preamble);
    }
    // Yesterday had nothing.
    history->showDay(1);
    EXPECT_TRUE(history->lines().isEmpty());
    EXPECT_EQ(history->statusText(), QStringLiteral("Nenhum pedido ou conta neste dia."));
}
