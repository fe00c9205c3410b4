/*
 * Sends a bill and a kitchen ticket through one relay cycle each, using the shared fixture, and
 * checks the exact Windows-1252 bytes the raw queue's printer receives. The bill test first writes
 * setup.INI and adds an account row and a close request. The kitchen test queues one item. Each
 * test names the raw queue in only the one destination it uses.
 */
#include "RawQueueRelay.h"

#include <chrono>

#include "app/AppOutputChannels.h"
#include "config/LineList.h"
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

// Documents go through the program's real channels to a receipt printer
// installed as a raw CUPS queue: the printer receives Windows-1252 text with
// CR LF, the bill's control character first.
class PrintedDocumentsTest : public RawQueueRelayTest {
protected:
    PrintedDocumentsTest()
        : RawQueueRelayTest(QStringLiteral("BAR"), QStringLiteral("0"))
    {
    }
};

TEST_F(PrintedDocumentsTest, ABillReachesTheRawPrinterControlLineFirst)
{
    QStringList setup(12);
    setup[8] = QStringLiteral("1");
    // Only the ninth of the twelve setup.INI lines is filled; the rest stay empty, joined with CR
    // LF like the program's own files.
    pair.writeFile(QStringLiteral("setup.INI"), Windows1252::encode(setup.join(QStringLiteral("\r\n"))));
    pair.execSuite(
        QStringLiteral("insert into mesa (ID, IDMESA, CODIGO, VALOR, QUANT, MESA, NOMEP, VEND) values "
                       "(1, 1, '205', 32, 1, '000012', 'PORÇÃO DE FRITAS', 3)"));
    pair.insertCloseRequest(9, QStringLiteral("000012"), 1);
    // This is the lower-case spelling of the queue the kitchen test names ZelborRaw, and the job
    // must still arrive.
    settings.bill = QStringLiteral("zelborraw");

    const std::optional<QByteArray> job = cycleAndReceive();
    ASSERT_TRUE(job.has_value()) << "no job reached the printer";

    // The header is an ASSERT, so the body checks below run only on a job that began with the
    // bill's control line.
    ASSERT_TRUE(job->startsWith(QByteArray("\x0F\r\n    SIMPLES CONFERENCIA DA CONTA\r\n")));
    // 0xC3 is Ã in Windows-1252: the fixture's waiter JOÃO, and the opening time 19:42:10 from
    // SetUp.
    EXPECT_TRUE(job->contains("Com/Mesa: 000012\r\nGarcon....:JO\xC3O\r\nAbertura  :19:42:10\r\n"));
    // Quantity 1 at 32 gives a total of 32,00, with a comma because the fixture uses Brazilian
    // regional settings.
    EXPECT_TRUE(job->contains("POR\xC7\xC3O DE FRITAS    1  32,00   32,00\r\n"));
    // Eight blank CR LF lines follow the closing rule, although the fixture sets the feed field to
    // "0".
    EXPECT_TRUE(job->endsWith(
        QByteArray("-------------------------------------\r\n") + QByteArray("\r\n").repeated(8)));
    EXPECT_TRUE(notices.messages.isEmpty());
    // Once the bill is printed, the account's rows are gone from the interface's mesa table.
    EXPECT_TRUE(pair.interfaceRows(QStringLiteral("select id from mesa")).isEmpty());
}

TEST_F(PrintedDocumentsTest, AKitchenTicketReachesTheRawPrinterWithoutControlCharacters)
{
    pair.insertQueueItem(QueueItem { .id = 1,
        .mesa = QStringLiteral("000012"),
        .imp = QStringLiteral("1"),
        .vend = 3,
        .codigo = QStringLiteral("101"),
        .nomep = QStringLiteral("Chopp"),
        .texto = QStringLiteral("** Sem complemento **"),
        .quant = 2 });
    settings.kitchen = QStringLiteral("ZelborRaw");

    const std::optional<QByteArray> job = cycleAndReceive();
    ASSERT_TRUE(job.has_value()) << "no job reached the printer";
    EXPECT_TRUE(job->startsWith("*******  Controle Cozinha  ********\r\n"));
    EXPECT_TRUE(job->contains("COMANDA/MESA.:000012\r\nGarcom :JO\xC3O\r\n09/12/2024 - 21:05:33\r\n"));
    EXPECT_TRUE(job->contains("2     101\r\nCHOPP"));
    // Unlike the bill, the ticket ends with a single CR LF after its rule.
    EXPECT_TRUE(job->endsWith("-------------------------------------\r\n\r\n"));
    EXPECT_TRUE(notices.messages.isEmpty());
}
