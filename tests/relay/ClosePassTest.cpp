/*
 * Runs the relay cycle's close pass against RelayFixture for one table (000012) with two items and
 * a setup file. Each test inserts a close request, runs cycle.runReported(), and then checks what
 * was sent to the printer, the header's STATUS and which mesa rows remain. The fixture's fake
 * outputs, notices and clock let one test make a printer fail and move time forward between
 * cycles.
 */
#include <QFile>

#include "RelayFixture.h"
#include "text/Windows1252.h"

using testsupport::Account;
using testsupport::QueueItem;
using testsupport::Waiter;

namespace {

// Service 10%, no cover, and the given control code on line index 8, written in Windows-1252 with
// CRLF endings like a file from the shop program.
QByteArray setupFile(const QString& controlCode)
{
    QStringList lines(23);
    lines[0] = QStringLiteral("Taxa de servico 10%");
    lines[1] = QStringLiteral("10");
    lines[2] = QStringLiteral("0");
    lines[8] = controlCode;
    lines[10] = QStringLiteral("Obrigado pela visita");
    return Windows1252::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

} // namespace

class ClosePassTest : public RelayFixture {
protected:
    void SetUp() override
    {
        pair.insertAccount(Account { .id = 1,
            .mesa = QStringLiteral("000012"),
            .vendedor = 7,
            .hora = QTime(19, 42, 10),
            .valor = 0,
            .delivery = 0 });
        pair.insertWaiter(Waiter { .id = 1, .codigo = 7, .nome = QStringLiteral("GARCOM A") });
        // The items total 3 × 8,50 + 32,00 = 57,50, and the 10% service brings it to 63,25.
        pair.execSuite(
            QStringLiteral("insert into mesa (ID, IDMESA, CODIGO, VALOR, QUANT, MESA, NOMEP, VEND) values "
                           "(1, 1, '101', 8.5, 3, '000012', 'CHOPP 300ML', 7)"));
        pair.execSuite(
            QStringLiteral("insert into mesa (ID, IDMESA, CODIGO, VALOR, QUANT, MESA, NOMEP, VEND) values "
                           "(2, 2, '205', 32, 1, '000012', 'PORCAO DE FRITAS', 7)"));
        // Control code "1" gives the preamble character 15 checked below.
        pair.writeFile(QStringLiteral("setup.INI"), setupFile(QStringLiteral("1")));
        // Bills for this request go to the printer named Caixa.
        settings.boxes[1] = QStringLiteral("Caixa");
    }

    // Reads STATUS from the first header row; the tests have only one.
    int status() { return pair.suiteRows(QStringLiteral("select STATUS from CabMesa"))[0]["STATUS"].toInt(); }
};

TEST_F(ClosePassTest, PrintsTheBillWithItsControlLineMarksTheHeaderAndDeletesTheRequest)
{
    pair.insertCloseRequest(50, QStringLiteral("000012"), 2);
    ASSERT_TRUE(cycle.runReported()) << notices.cycleErrors.join(QLatin1Char('\n')).toStdString();

    ASSERT_EQ(outputs.sent.size(), 1);
    const auto& bill = outputs.sent[0];
    EXPECT_EQ(bill.channel, QStringLiteral("printer"));
    EXPECT_EQ(bill.target, QStringLiteral("Caixa"));
    EXPECT_EQ(bill.preamble, QStringList { QString(QChar(15)) });
    EXPECT_EQ(bill.pointSize, 7);
    ASSERT_GE(bill.lines.size(), 29);
    EXPECT_EQ(bill.lines[6], QStringLiteral("Com/Mesa: 000012"));
    EXPECT_EQ(bill.lines[7], QStringLiteral("Garcon....:GARCOM A"));
    EXPECT_EQ(bill.lines[8], QStringLiteral("Abertura  :19:42:10"));
    EXPECT_EQ(bill.lines[9], QStringLiteral("Fechamento:09/12/2024   21:05:33"));
    // Two people: 63,25 / 2 = 31,625, printed as 31,63.
    EXPECT_TRUE(bill.lines.contains(QStringLiteral("Desp p/Pessoas [2]             31,63")));
    EXPECT_TRUE(bill.lines.contains(QStringLiteral("Obrigado pela visita")));
    EXPECT_EQ(status(), 1);
    EXPECT_TRUE(ids(QStringLiteral("select id from mesa")).isEmpty());
}

TEST_F(ClosePassTest, TwoRequestsForOneTableGiveTwoBillsAndBothGo)
{
    pair.insertCloseRequest(50, QStringLiteral("000012"), 2);
    // Count 0 is read as one person, so the second bill's share is the whole 63,25. Both bills see
    // the same items, so the items are only gone after both are printed.
    pair.insertCloseRequest(51, QStringLiteral("000012"), 0);
    ASSERT_TRUE(cycle.runReported());
    ASSERT_EQ(outputs.sent.size(), 2);
    EXPECT_TRUE(outputs.sent[1].lines.contains(QStringLiteral("Desp p/Pessoas [1]             63,25")));
    EXPECT_TRUE(ids(QStringLiteral("select id from mesa")).isEmpty());
}

TEST_F(ClosePassTest, NaoImprimirStillMarksTheHeaderAndDeletesTheRequest)
{
    // The surrounding spaces show the name is matched after trimming. Nothing is printed, but the
    // request is still closed.
    settings.boxes[1] = QStringLiteral(" Nao Imprimir ");
    pair.insertCloseRequest(50, QStringLiteral("000012"), 2);
    ASSERT_TRUE(cycle.runReported());
    EXPECT_TRUE(outputs.sent.isEmpty());
    EXPECT_EQ(status(), 1);
    EXPECT_TRUE(ids(QStringLiteral("select id from mesa")).isEmpty());
}

TEST_F(ClosePassTest, ARequestWithoutHeaderIsBilledAndDeleted)
{
    // No account exists for A99. The waiter and opening time print empty, and STATUS of the one
    // header stays 0.
    pair.insertCloseRequest(50, QStringLiteral("A99"), 2);
    ASSERT_TRUE(cycle.runReported());
    ASSERT_EQ(outputs.sent.size(), 1);
    const QStringList& lines = outputs.sent[0].lines;
    EXPECT_EQ(lines[7], QStringLiteral("Garcon....:"));
    EXPECT_EQ(lines[8], QStringLiteral("Abertura  :"));
    EXPECT_EQ(status(), 0);
    EXPECT_TRUE(ids(QStringLiteral("select id from mesa")).isEmpty());
}

// A printer that fails sets the bill aside without holding up the cycle: the
// header keeps its mark, the request stays, and the same bill is printed once
// the printer is back and its pause is over.
TEST_F(ClosePassTest, AFailingBillPrinterKeepsTheRequestForALaterCycle)
{
    // Every send to Caixa fails while this list names it.
    outputs.failingPrinters = { QStringLiteral("Caixa") };
    pair.insertCloseRequest(50, QStringLiteral("000012"), 2);
    EXPECT_TRUE(cycle.runReported());
    ASSERT_EQ(notices.problems.size(), 1);
    EXPECT_EQ(notices.problems[0].tableKey, QStringLiteral("000012"));
    EXPECT_EQ(status(), 1);
    EXPECT_EQ(ids(QStringLiteral("select id from mesa")), QList<int> { 50 });

    outputs.failingPrinters.clear();
    EXPECT_TRUE(cycle.runReported());
    // The cycle right after the failure does not retry; only once the clock has moved past 60
    // seconds is the bill printed and the problem cleared.
    EXPECT_TRUE(outputs.sent.isEmpty()) << "retried before its pause was over";
    clock.moment = clock.moment.addSecs(61);
    EXPECT_TRUE(cycle.runReported());
    EXPECT_EQ(outputs.sent.size(), 1);
    EXPECT_TRUE(notices.problems.isEmpty());
    EXPECT_TRUE(ids(QStringLiteral("select id from mesa")).isEmpty());
}
