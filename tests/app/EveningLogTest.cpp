/*
 * Runs one evening of the relay through the real main window against test databases and checks
 * what the support log holds afterwards: the databases in use, a ticket set aside and later
 * released, a refused font size, and a suite outage logged once when it stops and once when it is
 * back. It then starts fresh windows on the same databases to check that the day's notices come
 * back from the log and that dismissing them lasts across starts. The secret registered with the
 * log must appear nowhere in its text.
 */
#include <memory>
#include <stdexcept>

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "app/AppTitle.h"
#include "app/MainWindow.h"
#include "app/ProblemsWindow.h"
#include "config/SupportLog.h"
#include "db/Databases.h"
#include "db/DbError.h"
#include "relay/RelayContext.h"
#include "relay/RelayCycle.h"
#include "relay/RelayFakes.h"
#include "support/TestDatabases.h"

using testsupport::Account;
using testsupport::QueueItem;
using testsupport::Waiter;

namespace {

// The printer settings file with a kitchen font size the relay refuses.
QByteArray printerSettingsWithFontSize(const char* size)
{
    // Nineteen lines, each ended by CR LF; the font size goes into the fourteenth, and the fourth
    // and fifth name "Copa" as the second destination.
    QByteArray file;
    const char* lines[]
        = { "Caixa", "Cozinha", "7", "7", "Copa", "", "", "N", "", "", "", "", "", size, "", "", "", "", "" };
    for (const char* line : lines)
        file += QByteArray(line) + "\r\n";
    return file;
}

// Only today's records, one per line as "[kind] text", so the expected fragments below can be
// searched in one string.
QString recordsText(const SupportLog& log)
{
    QStringList out;
    for (const SupportLog::Record& r : log.records(QDate::currentDate()))
        out.append(QStringLiteral("[%1] %2").arg(r.kind, r.text));
    return out.join(QLatin1Char('\n'));
}

// One evening at a restaurant, as the technician finds it in the log the
// next morning.
class EveningLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppTitle::set(QStringLiteral("Zelbor 20plus"));
        // Registered so the check at the end can prove the log never writes it out.
        log.addSecret(QStringLiteral("quillbarn"));
        SupportLog::install(&log);
        pair.insertAccount(Account { .id = 1, .mesa = QStringLiteral("12"), .vendedor = 3 });
        pair.insertWaiter(Waiter { .id = 1, .codigo = 3, .nome = QStringLiteral("ANA") });
        pair.writeFile(QStringLiteral("ImpPalm.INI"), printerSettingsWithFontSize("300"));
    }
    // Uninstalls the log before the fixture's log member is destroyed with the fixture.
    void TearDown() override { SupportLog::install(nullptr); }

    void item(int id, const char* imp, const char* name, double quant = 1)
    {
        // The queue's table is the six-digit "000012" while the account holds "12".
        pair.insertQueueItem(QueueItem { .id = id,
            .mesa = QStringLiteral("000012"),
            .imp = QString::fromUtf8(imp),
            .vend = 3,
            .nomep = QString::fromUtf8(name),
            .quant = quant });
    }

    // Members are built in this order: the folder guard and the log need the pair's folder, and
    // the connection needs the pair.
    testsupport::DatabasePair pair;
    testsupport::SettingsFolderGuard folder { pair.folder() };
    SupportLog log { pair.folder() };
    std::unique_ptr<Databases> dbs = pair.connect();
    RecordingOutputs outputs;
    SystemClock clock;
};

} // namespace

TEST_F(EveningLogTest, TheLogHoldsTheEveningsEventsAndTheNoticesComeBackAfterARestart)
{
    {
        // The block ends the window and cycle before the log is read, so every record of the
        // evening is written.
        TFormPalms window;
        window.start(*dbs);
        RelayContext ctx { *dbs, window, outputs, window, clock, window.printerSettingsLines(),
            window.printBuffer(), RegionalSettings::brazilian(), QStringLiteral("BAR") };
        RelayCycle cycle { ctx };
        window.setRelay(&cycle, &outputs);
        // Timer2Timer runs whatever this callback is, which lets the test swap in a failing cycle
        // and back.
        window.setRelayCycle([&cycle] { cycle.runReported(); });
        EXPECT_EQ(window.suiteDatabaseText(), QStringLiteral("Banco Zelbor: local"));
        EXPECT_FALSE(window.suiteDatabaseIsFallback());

        // A ticket for a printer that fails is set aside; the refused font
        // size is met at the ticket.
        outputs.failingPrinters = QStringList { QStringLiteral("Copa") };
        // Item 1, for printer slot 2 ("Copa"), fails and is set aside, as the "[separado] ... imp
        // 2" record shows; item 2 goes to slot 1.
        item(1, "2", "Chopp", 2);
        item(2, "1", "Pastel");
        window.Timer2Timer();
        ASSERT_EQ(window.problems().size(), 1);

        // The suite goes away for two cycles, then comes back.
        window.setRelayCycle(
            [] { throw DbError(QStringLiteral("Error reading data from the connection."), 0, true); });
        window.Timer2Timer();
        window.Timer2Timer();
        window.setRelayCycle([&cycle] { cycle.runReported(); });
        window.Timer2Timer();

        // The printer is back: the ticket goes out at its next attempt.
        outputs.failingPrinters.clear();
        // The relay runs on the system clock, so real time has to pass before the set-aside
        // ticket's next attempt comes due.
        QTest::qWait(2200);
        window.Timer2Timer();
        EXPECT_TRUE(window.problems().isEmpty());
        ASSERT_FALSE(window.noticeLines().isEmpty());
    }

    const QString text = recordsText(log);
    const QStringList expected = {
        QStringLiteral("[banco] banco Zelbor em uso: ") + pair.suitePath(),
        QStringLiteral("[banco] banco da interface: 127.0.0.1:") + pair.interfacePath(),
        QStringLiteral("[separado] pedido mesa 000012 garçom ANA imp 2 itens: 2 x Chopp"),
        QStringLiteral("[configuracao] ImpPalm.INI"),
        QStringLiteral("tamanho de fonte 300"),
        QStringLiteral("[aviso] saida #"),
        QStringLiteral("[ciclo] falhou: Error reading data from the connection."),
        QStringLiteral("[ciclo] voltou a funcionar; parado desde "),
        QStringLiteral("2 ciclos com falha"),
        QStringLiteral("[liberado] pedido mesa 000012 garçom ANA imp 2"),
    };
    for (const QString& part : expected)
        EXPECT_TRUE(text.contains(part)) << part.toStdString() << "\n--- in ---\n" << text.toStdString();
    // The same failure is logged once, not at every cycle.
    EXPECT_EQ(text.count(QStringLiteral("falhou: Error reading")), 1);
    EXPECT_FALSE(text.contains(QStringLiteral("quillbarn"), Qt::CaseInsensitive));
    // The stop must be logged before the recovery.
    const qsizetype stop = text.indexOf(QStringLiteral("[ciclo] falhou"));
    const qsizetype back = text.indexOf(QStringLiteral("[ciclo] voltou"));
    EXPECT_LT(stop, back);

    // Restarted the same evening: "Avisos" lists the day's notices again.
    TFormPalms again;
    again.start(*dbs);
    const QStringList lines = again.noticeLines();
    ASSERT_EQ(lines.size(), 2) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("mesa 000012")));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("tamanho de fonte 300")));

    // Dismissed, they stay dismissed at the next start.
    again.dismissNotices();
    TFormPalms third;
    third.start(*dbs);
    EXPECT_TRUE(third.noticeLines().isEmpty());
}
