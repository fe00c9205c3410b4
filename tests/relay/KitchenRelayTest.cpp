#include <QFile>

#include "RelayFixture.h"
#include "db/Statements.h"
#include "text/Windows1252.h"

using testsupport::Account;
using testsupport::QueueItem;
using testsupport::Waiter;

namespace {

const QString kRule = QString(37, QLatin1Char('-'));
const QString kDouble = QString(37, QLatin1Char('='));
const QString kItemRule = QStringLiteral("- - - - - - - - - - - - - - - - - - -");

QStringList header(const QString& key, const QString& waiter)
{
    return { QStringLiteral("*******  Controle Cozinha  ********"),
        QString(11, QLatin1Char(' ')) + QStringLiteral("BAR DO EXEMPLO"), kRule,
        QStringLiteral("COMANDA/MESA.:") + key, QStringLiteral("Garcom :") + waiter,
        QStringLiteral("09/12/2024 - 21:05:33"), kDouble, QStringLiteral("QTD  COD  DESCRICAO   "), kDouble,
        QString() };
}

QStringList trailer(int emptyLines)
{
    QStringList lines { kRule };
    for (int i = 0; i < emptyLines; ++i)
        lines.append(QString());
    return lines;
}

QString padded(const QString& text, int width)
{
    return text.leftJustified(width, QLatin1Char(' '), true);
}

} // namespace

// Table 12 is keyed 000012; two waiters give two tickets; slot 5 goes to two
// destinations and is transferred once; slot 0 is transferred without output;
// rows keyed 12, of an unknown waiter or of slot 7 stay in the queue.
class KitchenRelayTest : public RelayFixture {
protected:
    void SetUp() override
    {
        pair.insertAccount(Account { .id = 1, .mesa = QStringLiteral("12") });
        pair.insertWaiter(Waiter { .id = 1, .codigo = 1, .nome = QStringLiteral("ANA") });
        pair.insertWaiter(Waiter { .id = 2, .codigo = 2, .nome = QStringLiteral("BETO") });
        settings.boxes[2] = QStringLiteral("Informar Porta");
        settings.boxes[3] = QStringLiteral("Bar");
        settings.ports[1] = file(QStringLiteral("imp1.txt"));
        settings.ports[2] = file(QStringLiteral("imp2.txt"));
    }

    void item(int id, const QString& mesa, const QString& imp, int vend, const QString& code,
        const QString& name, double quant, const QString& texto = QStringLiteral("** Sem complemento **"),
        double valor = 10.5)
    {
        pair.insertQueueItem(QueueItem { .id = id,
            .mesa = mesa,
            .imp = imp,
            .vend = vend,
            .codigo = code,
            .nomep = name,
            .texto = texto,
            .quant = quant,
            .valor = valor });
    }
};

TEST_F(KitchenRelayTest, RelaysTicketsPerWaiterAndSlotAndTransfersEveryItem)
{
    item(1, QStringLiteral("000012"), QStringLiteral("1"), 1, QStringLiteral("101"),
        QStringLiteral("Chopp 300ml"), 2);
    item(2, QStringLiteral("000012"), QStringLiteral("1"), 2, QStringLiteral("102"),
        QStringLiteral("Suco d'uva AÇAÍ"), 1.5, QStringLiteral("  gelo e limão  "));
    item(3, QStringLiteral("000012"), QStringLiteral("5"), 1, QStringLiteral("520"),
        QStringLiteral("Picanha"), 1);
    item(4, QStringLiteral("000012"), QStringLiteral("0"), 1, QStringLiteral("900"),
        QStringLiteral("Couvert"), 1);
    item(5, QStringLiteral("12"), QStringLiteral("1"), 1, QStringLiteral("101"), QStringLiteral("Chopp"), 1);
    item(6, QStringLiteral("000012"), QStringLiteral("1"), 9, QStringLiteral("101"), QStringLiteral("Chopp"),
        1);
    item(7, QStringLiteral("000012"), QStringLiteral("7"), 1, QStringLiteral("101"), QStringLiteral("Chopp"),
        1);

    ASSERT_TRUE(cycle.runReported()) << notices.cycleErrors.join(QLatin1Char('\n')).toStdString();

    const QStringList first = header(QStringLiteral("000012"), QStringLiteral("ANA"))
        + QStringList { QStringLiteral("2     101"), padded(QStringLiteral("CHOPP 300ML"), 35), kItemRule }
        + trailer(8);
    const QStringList picanha = header(QStringLiteral("000012"), QStringLiteral("ANA"))
        + QStringList { QStringLiteral("1     520"), padded(QStringLiteral("PICANHA"), 35), kItemRule }
        + trailer(8);
    const QStringList second = header(QStringLiteral("000012"), QStringLiteral("BETO"))
        + QStringList { QStringLiteral("1,5   102"), padded(QStringLiteral("SUCO D'UVA AÇAÍ"), 35),
              QStringLiteral("  gelo e limao  "), kItemRule }
        + trailer(8);

    ASSERT_EQ(outputs.sent.size(), 4);
    EXPECT_EQ(outputs.sent[0].channel, QStringLiteral("port"));
    EXPECT_EQ(outputs.sent[0].target, settings.ports[1]);
    EXPECT_EQ(outputs.sent[0].lines, first);
    // Slot 5: the first kitchen box with slot 1's port path, then the second box.
    EXPECT_EQ(outputs.sent[1].channel, QStringLiteral("port"));
    EXPECT_EQ(outputs.sent[1].target, settings.ports[1]);
    EXPECT_EQ(outputs.sent[1].lines, picanha);
    EXPECT_EQ(outputs.sent[2].channel, QStringLiteral("printer"));
    EXPECT_EQ(outputs.sent[2].target, QStringLiteral("Bar"));
    EXPECT_EQ(outputs.sent[2].lines, picanha);
    EXPECT_EQ(outputs.sent[2].pointSize, 7);
    EXPECT_EQ(outputs.sent[3].lines, second);
    EXPECT_TRUE(notices.failures.isEmpty());

    // The port file holds the last ticket written to it, in Windows-1252 with CR LF.
    QFile port(settings.ports[1]);
    ASSERT_TRUE(port.open(QIODevice::ReadOnly));
    EXPECT_EQ(
        port.readAll(), Windows1252::encode(second.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));

    // Four items reached the suite, in walk order, under consecutive ids.
    const auto suite = pair.suiteRows(QStringLiteral("select * from mesa order by ID"));
    ASSERT_EQ(suite.size(), 4);
    const QStringList codes { QStringLiteral("900"), QStringLiteral("101"), QStringLiteral("520"),
        QStringLiteral("102") };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(suite[i]["ID"].toInt(), i + 1);
        EXPECT_EQ(suite[i]["IDMESA"].toInt(), i + 1);
        EXPECT_EQ(suite[i]["CODIGO"].toString(), codes[i]);
        EXPECT_EQ(suite[i]["MESA"].toString(), QStringLiteral("000012"));
    }
    EXPECT_EQ(suite[3]["NOMEP"].toString(), QStringLiteral("Suco d'uva AÇAÍ"));
    EXPECT_EQ(suite[3]["TEXTO"].toString(), QStringLiteral("  gelo e limão  "));
    EXPECT_DOUBLE_EQ(suite[3]["QUANT"].toDouble(), 1.5);
    EXPECT_DOUBLE_EQ(suite[3]["VALOR"].toDouble(), 10.5);
    EXPECT_EQ(suite[3]["VEND"].toInt(), 2);

    // The relayed rows are purged; the others wait.
    EXPECT_EQ(ids(QStringLiteral("select id from mesa order by id")), (QList<int> { 5, 6, 7 }));

    // A second cycle finds nothing more to send.
    outputs.sent.clear();
    ASSERT_TRUE(cycle.runReported());
    EXPECT_TRUE(outputs.sent.isEmpty());
}

// Every slot's tickets go where they always went: slot 0 nowhere, slots 1 to
// 4 to kitchen boxes 2 to 5 with their own port paths, slot 5 to boxes 2 and 3
// with the port paths of slots 1 and 2.
TEST_F(KitchenRelayTest, EachSlotSendsToItsBoxesAndPortPaths)
{
    for (int box = 2; box <= 5; ++box)
        settings.boxes[box] = QStringLiteral("Informar Porta");
    for (int slot = 0; slot <= 4; ++slot)
        settings.ports[slot] = file(QStringLiteral("imp%1.txt").arg(slot));
    for (int slot = 0; slot <= 5; ++slot)
        item(slot + 1, QStringLiteral("000012"), QString::number(slot), 1, QStringLiteral("101"),
            QStringLiteral("Item %1").arg(slot), 1);

    ASSERT_TRUE(cycle.runReported()) << notices.cycleErrors.join(QLatin1Char('\n')).toStdString();

    const struct {
        int slot;
        int port;
    } expected[] = { { 1, 1 }, { 2, 2 }, { 3, 3 }, { 4, 4 }, { 5, 1 }, { 5, 2 } };
    ASSERT_EQ(outputs.sent.size(), static_cast<qsizetype>(std::size(expected)));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(outputs.sent[i].channel, QStringLiteral("port")) << i;
        EXPECT_EQ(outputs.sent[i].target, settings.ports[expected[i].port]) << i;
        EXPECT_TRUE(
            outputs.sent[i].lines.contains(padded(QStringLiteral("ITEM %1").arg(expected[i].slot), 35)))
            << i;
    }
    EXPECT_TRUE(notices.failures.isEmpty());
    EXPECT_EQ(pair.suiteRows(QStringLiteral("select * from mesa")).size(), 6);
}

TEST_F(KitchenRelayTest, TicketFontSizeComesFromThePrinterSettingsFileBeforeEveryTicket)
{
    settings.boxes[2] = QStringLiteral("Cozinha");
    item(1, QStringLiteral("000012"), QStringLiteral("1"), 1, QStringLiteral("101"), QStringLiteral("Chopp"),
        1);
    QStringList lines;
    for (int i = 0; i < 19; ++i)
        lines.append(i == 13 ? QStringLiteral("11") : QString());
    pair.writeFile(QStringLiteral("ImpPalm.INI"), Windows1252::encode(lines.join(QStringLiteral("\r\n"))));
    ASSERT_TRUE(cycle.runReported());
    ASSERT_EQ(outputs.sent.size(), 1);
    EXPECT_EQ(outputs.sent[0].pointSize, 11);

    // The file removed: the lines read last stay in force.
    QFile::remove(file(QStringLiteral("ImpPalm.INI")));
    item(2, QStringLiteral("000012"), QStringLiteral("1"), 1, QStringLiteral("101"), QStringLiteral("Chopp"),
        1);
    ASSERT_TRUE(cycle.runReported());
    ASSERT_EQ(outputs.sent.size(), 2);
    EXPECT_EQ(outputs.sent[1].pointSize, 11);
}

// The kitchen monitor gets one row per item of the ticket, naming the item's
// new suite row; apostrophes of the complement become points.
TEST_F(KitchenRelayTest, MonitorRowsNameEveryItemAndItsSuiteRow)
{
    settings.boxes[3] = QStringLiteral(" Monitor Cozinha ");
    item(1, QStringLiteral("000012"), QStringLiteral("2"), 1, QStringLiteral("101"),
        QStringLiteral("Bolinho de bacalhau da casa 12un"), 1.5, QStringLiteral("sem cebola, d'água"));
    item(2, QStringLiteral("000012"), QStringLiteral("2"), 1, QStringLiteral("102"), QStringLiteral("Pastel"),
        2, QString());
    pair.execSuite(QStringLiteral("set generator MESA to 40"));

    ASSERT_TRUE(cycle.runReported()) << notices.cycleErrors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(outputs.sent.isEmpty());

    const auto monitor = pair.suiteRows(QStringLiteral("select * from cozinha2 order by ID"));
    ASSERT_EQ(monitor.size(), 2);
    EXPECT_EQ(monitor[0]["IDMESA"].toInt(), 41);
    EXPECT_EQ(monitor[1]["IDMESA"].toInt(), 42);
    EXPECT_EQ(monitor[0]["HORA"].toString(), QStringLiteral("09/12/2024 21:05:33"));
    EXPECT_EQ(monitor[0]["MESA"].toString(), QStringLiteral("000012"));
    EXPECT_EQ(monitor[0]["GARCOM"].toString(), QStringLiteral("1"));
    EXPECT_EQ(monitor[0]["CAIXA"].toInt(), 0);
    EXPECT_EQ(monitor[0]["PRODUTO"].toString(), QStringLiteral("Bolinho de bacalhau da casa "));
    EXPECT_DOUBLE_EQ(monitor[0]["QUANT"].toDouble(), 1.5);
    EXPECT_EQ(monitor[0]["COMPL"].toString(), QStringLiteral("sem cebola, d.agua"));
    EXPECT_EQ(monitor[1]["PRODUTO"].toString(), QStringLiteral("Pastel"));
    EXPECT_EQ(monitor[1]["COMPL"].toString(), QString());

    const auto suite = pair.suiteRows(QStringLiteral("select ID, IDMESA, NOMEP from mesa order by ID"));
    ASSERT_EQ(suite.size(), 2);
    EXPECT_EQ(suite[0]["ID"].toInt(), 41);
    EXPECT_EQ(suite[0]["NOMEP"].toString(), QStringLiteral("Bolinho de bacalhau da c"));
    EXPECT_EQ(suite[1]["IDMESA"].toInt(), 42);
}

// A failed output drops the ticket without holding up the cycle, the items
// are transferred, and the operator gets a notice naming what was lost.
TEST_F(KitchenRelayTest, FailedOutputsAreNoticedAndTheItemsStillTransferred)
{
    settings.ports[1] = file(QStringLiteral("missing-folder/imp1.txt"));
    settings.boxes[4] = QStringLiteral("Bar");
    outputs.failingPrinters = { QStringLiteral("Bar") };
    item(1, QStringLiteral("000012"), QStringLiteral("1"), 1, QStringLiteral("101"), QStringLiteral("Chopp"),
        1);
    item(2, QStringLiteral("000012"), QStringLiteral("3"), 2, QStringLiteral("102"), QStringLiteral("Suco"),
        1);

    ASSERT_TRUE(cycle.runReported());
    ASSERT_EQ(notices.failures.size(), 2);
    EXPECT_EQ(notices.failures[0].tableKey, QStringLiteral("000012"));
    EXPECT_EQ(notices.failures[0].waiter, QStringLiteral("ANA"));
    EXPECT_EQ(notices.failures[0].slot, 1);
    EXPECT_EQ(notices.failures[0].destination, QStringLiteral("Informar Porta"));
    EXPECT_FALSE(notices.failures[0].reason.isEmpty());
    EXPECT_EQ(notices.failures[1].slot, 3);
    EXPECT_EQ(notices.failures[1].destination, QStringLiteral("Bar"));
    EXPECT_EQ(pair.suiteRows(QStringLiteral("select * from mesa")).size(), 2);
    EXPECT_TRUE(ids(QStringLiteral("select id from mesa")).isEmpty());
}

// A transfer that keeps failing after its ticket went out is set aside and
// listed: the ticket is not printed again, the item keeps the suite id drawn
// for it, and it is copied once when the cause is gone and its pause is over.
TEST_F(KitchenRelayTest, AnInterruptedTransferNeitherReprintsNorCopiesTwice)
{
    settings.boxes[2] = QStringLiteral("Cozinha");
    // The suite refuses the copy.
    pair.execSuite(QStringLiteral("alter table mesa add constraint SEM_999 check (CODIGO <> '999')"));
    item(1, QStringLiteral("000012"), QStringLiteral("1"), 1, QStringLiteral("999"), QStringLiteral("Chopp"),
        1);
    for (int cycle_ = 0; cycle_ < 3; ++cycle_) {
        EXPECT_TRUE(cycle.runReported());
        clock.moment = clock.moment.addSecs(61);
    }
    EXPECT_EQ(outputs.sent.size(), 1);
    ASSERT_EQ(notices.problems.size(), 1);
    EXPECT_EQ(notices.problems[0].items, QStringList { QStringLiteral("1 x Chopp") });
    EXPECT_TRUE(notices.problems[0].reason.contains(QStringLiteral("SEM_999")));
    EXPECT_EQ(notices.problems[0].failures, 3);
    EXPECT_TRUE(pair.suiteRows(QStringLiteral("select * from mesa")).isEmpty());
    EXPECT_EQ(
        pair.suiteRows(QStringLiteral("select GEN_ID(MESA, 0) as G from rdb$database"))[0]["G"].toInt(), 1)
        << "one suite id drawn, whatever the retries";

    pair.execSuite(QStringLiteral("alter table mesa drop constraint SEM_999"));
    EXPECT_TRUE(cycle.runReported()) << notices.cycleErrors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(outputs.sent.size(), 1);
    const auto copied = pair.suiteRows(QStringLiteral("select * from mesa"));
    ASSERT_EQ(copied.size(), 1);
    EXPECT_EQ(copied[0]["ID"].toInt(), 1);
    EXPECT_TRUE(ids(QStringLiteral("select id from mesa")).isEmpty());
    EXPECT_TRUE(notices.problems.isEmpty());

    // A queue row without id is relayed like any other, once.
    pair.execInterface(
        QStringLiteral("insert into mesa (id, mesa, imp, COZINHA, vend, Codigo, Nomep, Texto, Quant, "
                       "Valor) values (NULL, '000012', '1', '9', 1, '102', 'Suco', '', 1, 5)"));
    EXPECT_TRUE(cycle.runReported());
    EXPECT_TRUE(cycle.runReported());
    EXPECT_EQ(outputs.sent.size(), 2);
    EXPECT_EQ(pair.suiteRows(QStringLiteral("select * from mesa")).size(), 2);
    EXPECT_EQ(pair.interfaceRows(QStringLiteral("select * from mesa")).size(), 0);
}

TEST_F(KitchenRelayTest, AnErrorEndsTheCycleAndALaterCycleResumes)
{
    settings.boxes[2] = QStringLiteral("Nao Imprimir");
    item(1, QStringLiteral("000012"), QStringLiteral("1"), 1, QStringLiteral("101"), QStringLiteral("Chopp"),
        1);
    pair.execSuite(QStringLiteral("delete from GeraID"));

    EXPECT_FALSE(cycle.runReported());
    ASSERT_EQ(notices.cycleErrors.size(), 1);
    EXPECT_EQ(ids(QStringLiteral("select id from mesa")), QList<int> { 1 });

    pair.execSuite(QStringLiteral("insert into GeraID (ID) values (1)"));
    EXPECT_TRUE(cycle.runReported());
    EXPECT_EQ(pair.suiteRows(QStringLiteral("select * from mesa")).size(), 1);
    EXPECT_TRUE(ids(QStringLiteral("select id from mesa")).isEmpty());
}

// The suite database shut down and brought back: the cycle in between fails,
// the next ones re-attach by themselves and nothing is lost.
TEST_F(KitchenRelayTest, RelayingRecoversWhenTheDatabaseComesBack)
{
    settings.boxes[2] = QStringLiteral("Nao Imprimir");
    item(1, QStringLiteral("000012"), QStringLiteral("1"), 1, QStringLiteral("101"), QStringLiteral("Chopp"),
        1);
    ASSERT_TRUE(cycle.runReported());

    item(2, QStringLiteral("000012"), QStringLiteral("1"), 1, QStringLiteral("102"), QStringLiteral("Suco"),
        1);
    pair.closeConnections();
    testsupport::shutDownDatabase(pair.suitePath());
    EXPECT_FALSE(cycle.runReported());
    testsupport::bringDatabaseOnline(pair.suitePath());

    item(3, QStringLiteral("000012"), QStringLiteral("1"), 1, QStringLiteral("103"), QStringLiteral("Agua"),
        1);
    EXPECT_TRUE(cycle.runReported()) << notices.cycleErrors.join(QLatin1Char('\n')).toStdString();
    QStringList codes;
    for (const QVariantMap& row : pair.suiteRows(QStringLiteral("select CODIGO from mesa order by CODIGO")))
        codes.append(row["CODIGO"].toString());
    EXPECT_EQ(codes, (QStringList { QStringLiteral("101"), QStringLiteral("102"), QStringLiteral("103") }));
    EXPECT_TRUE(ids(QStringLiteral("select id from mesa")).isEmpty());
}

// A waiter row without a code (the suite does not require one) owns no queue
// item; its selects would fail on the integer vend column of every account
// with items, so it must not stop the relay in either walk.
TEST_F(KitchenRelayTest, AWaiterWithoutCodeDoesNotStopTheRelay)
{
    pair.execSuite(QStringLiteral("insert into vendedor (ID, CODIGO, NOME) values (3, NULL, 'SEM CODIGO')"));
    settings.boxes[2] = QStringLiteral("Nao Imprimir");
    // A row of a waiter unknown to the suite stays in the queue for good.
    item(100, QStringLiteral("000012"), QStringLiteral("1"), 9, QStringLiteral("101"),
        QStringLiteral("Chopp"), 1);
    int id = 0;
    for (WalkMode mode : { WalkMode::Plain, WalkMode::Pruned }) {
        SCOPED_TRACE(mode == WalkMode::Plain ? "plain walk" : "pruned walk");
        cycle.setWalkMode(mode);
        ++id;
        item(id, QStringLiteral("000012"), QStringLiteral("1"), 1, QStringLiteral("101"),
            QStringLiteral("Chopp"), 1);
        EXPECT_TRUE(cycle.runReported()) << notices.cycleErrors.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(ids(QStringLiteral("select id from mesa")), QList<int> { 100 });
        EXPECT_EQ(pair.suiteRows(QStringLiteral("select * from mesa")).size(), id);
    }
}

// Without open accounts the walk selects nothing, yet the cycle still purges
// rows left marked by an earlier cycle and handles the close requests.
TEST_F(RelayFixture, WithoutAccountsTheCyclePurgesAndClosesAccounts)
{
    pair.insertWaiter(Waiter { .id = 1, .codigo = 1, .nome = QStringLiteral("ANA") });
    pair.insertQueueItem(QueueItem { .id = 1, .mesa = QStringLiteral("000012"), .imp = QStringLiteral("1") });
    settings.boxes[1] = QStringLiteral("Caixa");
    settings.boxes[2] = QStringLiteral("Cozinha");
    int id = 10;
    for (WalkMode mode : { WalkMode::Plain, WalkMode::Pruned }) {
        SCOPED_TRACE(mode == WalkMode::Plain ? "plain walk" : "pruned walk");
        cycle.setWalkMode(mode);
        outputs.sent.clear();
        pair.insertQueueItem(
            QueueItem { .id = ++id, .mesa = QStringLiteral("EXCLUIR"), .imp = QStringLiteral("1") });
        pair.insertCloseRequest(++id, QStringLiteral("000012"), 2);
        ASSERT_TRUE(cycle.runReported()) << notices.cycleErrors.join(QLatin1Char('\n')).toStdString();
        ASSERT_EQ(outputs.sent.size(), 1);
        EXPECT_EQ(outputs.sent[0].target, QStringLiteral("Caixa"));
        EXPECT_EQ(ids(QStringLiteral("select id from mesa")), QList<int> { 1 });
        EXPECT_TRUE(pair.suiteRows(QStringLiteral("select * from mesa")).isEmpty());
    }
}
