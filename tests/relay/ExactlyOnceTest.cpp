#include <QElapsedTimer>
#include <QFile>

#include "RelayFixture.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "relay/QueueReport.h"

using testsupport::Account;
using testsupport::QueueItem;
using testsupport::Waiter;

// Every queue row is relayed exactly once, whatever fails around it: twins,
// rows that fail every cycle, requests that cannot be deleted or are locked,
// and a relay that stopped half-way and starts again.
class ExactlyOnceTest : public RelayFixture {
protected:
    void SetUp() override
    {
        pair.insertAccount(Account { .id = 1, .mesa = QStringLiteral("12") });
        pair.insertAccount(Account { .id = 2, .mesa = QStringLiteral("13") });
        pair.insertWaiter(Waiter { .id = 1, .codigo = 1, .nome = QStringLiteral("ANA") });
        settings.boxes[1] = QStringLiteral("Caixa");
        settings.boxes[2] = QStringLiteral("Cozinha");
    }

    void item(int id, const QString& mesa, const QString& name, double valor = 10)
    {
        pair.insertQueueItem(QueueItem { .id = id,
            .mesa = mesa,
            .codigo = QStringLiteral("1%1").arg(id),
            .nomep = name,
            .texto = QStringLiteral("** Sem complemento **"),
            .valor = valor });
    }

    QStringList suiteNames()
    {
        QStringList names;
        for (const QVariantMap& row : pair.suiteRows(QStringLiteral("select NOMEP from mesa order by ID")))
            names.append(row["NOMEP"].toString());
        return names;
    }
    int suiteIdsDrawn()
    {
        return pair.suiteRows(QStringLiteral("select GEN_ID(MESA, 0) as G from rdb$database"))[0]["G"]
            .toInt();
    }
    int printed(const QString& printer)
    {
        int n = 0;
        for (const auto& s : outputs.sent)
            n += s.target == printer ? 1 : 0;
        return n;
    }
    void later() { clock.moment = clock.moment.addSecs(61); }
    // The suite refuses every copy of an item of that name.
    void refuseInSuite(const QString& name)
    {
        pair.execSuite(QStringLiteral("create exception REFUSED 'item recusado'"));
        pair.execSuite(QStringLiteral("create trigger REFUSE for mesa before insert as begin "
                                      "if (new.NOMEP = '%1') then exception REFUSED; end")
                           .arg(name));
    }
    QString rowKeyOf(int id)
    {
        const auto rows = pair.interfaceRows(
            QStringLiteral("select rdb$db_key as ROW_KEY from mesa where id = %1").arg(id));
        return rows.isEmpty() ? QString() : QString::fromLatin1(rows[0]["ROW_KEY"].toByteArray().toHex());
    }
    int timesPrinted(const QString& name)
    {
        int n = 0;
        for (const auto& s : outputs.sent)
            for (const QString& line : s.lines)
                n += line.contains(name, Qt::CaseInsensitive) ? 1 : 0;
        return n;
    }
};

// A price or quantity the suite cannot hold is found before anything is
// printed: the row is not sent to the kitchen (it would never reach the
// bill), stays in the queue and is listed, with its reason, among the rows
// the relay will never take; the rest goes on.
TEST_F(ExactlyOnceTest, AnAmountTheSuiteCannotHoldIsNeverPrinted)
{
    item(1, QStringLiteral("000012"), QStringLiteral("Vinho raro"), 1e300);
    item(2, QStringLiteral("000012"), QStringLiteral("Chopp"));
    pair.insertQueueItem(QueueItem { .id = 3, .mesa = QStringLiteral("000013"), .nomep = QStringLiteral("Agua"),
        .quant = 1e20 });
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(cycle.runReported()) << notices.cycleErrors.join(QLatin1Char('\n')).toStdString();

    EXPECT_EQ(timesPrinted(QStringLiteral("Vinho raro")), 0);
    EXPECT_EQ(timesPrinted(QStringLiteral("Agua")), 0);
    EXPECT_EQ(timesPrinted(QStringLiteral("Chopp")), 1);
    EXPECT_EQ(suiteNames(), QStringList { QStringLiteral("Chopp") });
    EXPECT_EQ(ids(QStringLiteral("select id from mesa order by id")), (QList<int> { 1, 3 }));
    EXPECT_TRUE(notices.problems.isEmpty());

    const QueueFigures figures = QueueReport(*dbs, RegionalSettings::brazilian()).read();
    ASSERT_EQ(figures.stuck.size(), 2);
    QStringList reasons;
    for (const StuckRow& row : figures.stuck)
        reasons.append(row.reasonText());
    reasons.sort();
    EXPECT_EQ(reasons,
        (QStringList { QStringLiteral("quantidade fora do que o Zelbor aceita"),
            QStringLiteral("valor fora do que o Zelbor aceita") }));
}

// A row held by an open ticket and then deleted (as an operator mends a row
// listed in "Pendências") gives its place in the table to the next order the
// server stores there: that order has another record version and is relayed
// once, like every other; the held item still finishes once.
TEST_F(ExactlyOnceTest, AHeldRowDeletedAndItsPlaceReusedIsANewOrder)
{
    refuseInSuite(QStringLiteral("Vinho raro"));
    item(1, QStringLiteral("000012"), QStringLiteral("Vinho raro"));
    ASSERT_TRUE(cycle.runReported()) << notices.cycleErrors.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(notices.problems.size(), 1) << "the wine's ticket is held open";
    const QString heldKey = rowKeyOf(1);

    pair.execInterface(QStringLiteral("delete from mesa where id = 1"));
    int reused = 0;
    int orders = 0;
    for (int id = 100; id < 160 && reused == 0; ++id) {
        pair.interfaceRows(QStringLiteral("select count(*) as N from mesa")); // lets the server collect
        item(id, QStringLiteral("000012"), QStringLiteral("Pedido %1").arg(id));
        ++orders;
        if (rowKeyOf(id) == heldKey)
            reused = id;
    }
    if (reused == 0)
        GTEST_SKIP() << "the server stored no new row in the deleted row's place";

    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(cycle.runReported()) << notices.cycleErrors.join(QLatin1Char('\n')).toStdString();
        later();
    }
    for (int id = 100; id < 100 + orders; ++id) {
        EXPECT_EQ(timesPrinted(QStringLiteral("Pedido %1").arg(id)), 1) << "order " << id;
        EXPECT_EQ(suiteNames().count(QStringLiteral("Pedido %1").arg(id)), 1) << "order " << id;
    }
    EXPECT_TRUE(ids(QStringLiteral("select id from mesa")).isEmpty()) << "reused row " << reused;

    // Once the suite takes the wine, its ticket ends without touching the
    // row now stored in its old place.
    pair.execSuite(QStringLiteral("drop trigger REFUSE"));
    later();
    ASSERT_TRUE(cycle.runReported());
    EXPECT_EQ(timesPrinted(QStringLiteral("Vinho raro")), 1);
    EXPECT_EQ(suiteNames().count(QStringLiteral("Vinho raro")), 1);
    EXPECT_TRUE(notices.problems.isEmpty());
}

// Two tablets that ordered at once drew the same id: each row is one order.
// Rows that even agree in every column are still two orders.
TEST_F(ExactlyOnceTest, TwinRowsSharingAnIdAreEachRelayedOnce)
{
    item(7, QStringLiteral("000012"), QStringLiteral("Chopp"));
    item(7, QStringLiteral("000012"), QStringLiteral("Suco"));
    item(8, QStringLiteral("000013"), QStringLiteral("Agua"));
    item(8, QStringLiteral("000013"), QStringLiteral("Agua"));

    ASSERT_TRUE(cycle.runReported()) << notices.cycleErrors.join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(cycle.runReported());
    ASSERT_EQ(printed(QStringLiteral("Cozinha")), 2);
    const QStringList names = suiteNames();
    EXPECT_EQ(names.size(), 4);
    EXPECT_EQ(names.count(QStringLiteral("Agua")), 2);
    EXPECT_EQ(names.count(QStringLiteral("Chopp")), 1);
    EXPECT_EQ(names.count(QStringLiteral("Suco")), 1);
    EXPECT_TRUE(ids(QStringLiteral("select id from mesa")).isEmpty());
    EXPECT_TRUE(notices.problems.isEmpty());
}

// A row the suite refuses every time is set aside and listed; the other
// account's ticket, the close pass and the purge go on in the same cycle, and
// the row draws its suite id once however often it is tried.
TEST_F(ExactlyOnceTest, ARowThatFailsEveryCycleNeverStopsTheRest)
{
    refuseInSuite(QStringLiteral("Vinho raro"));
    item(1, QStringLiteral("000012"), QStringLiteral("Vinho raro"));
    item(2, QStringLiteral("000013"), QStringLiteral("Chopp"));
    pair.insertQueueItem(QueueItem { .id = 3, .mesa = QStringLiteral("EXCLUIR") });
    pair.insertCloseRequest(50, QStringLiteral("000013"), 2);

    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(cycle.runReported()) << notices.cycleErrors.join(QLatin1Char('\n')).toStdString();
        later();
    }
    EXPECT_EQ(printed(QStringLiteral("Cozinha")), 2) << "each ticket once";
    EXPECT_EQ(printed(QStringLiteral("Caixa")), 1) << "the bill once";
    EXPECT_EQ(suiteNames(), QStringList { QStringLiteral("Chopp") });
    EXPECT_EQ(ids(QStringLiteral("select id from mesa")), QList<int> { 1 });
    EXPECT_EQ(suiteIdsDrawn(), 2);
    ASSERT_EQ(notices.problems.size(), 1);
    const RelayProblem& p = notices.problems[0];
    EXPECT_EQ(p.tableKey, QStringLiteral("000012"));
    EXPECT_EQ(p.waiter, QStringLiteral("ANA"));
    EXPECT_EQ(p.items, QStringList { QStringLiteral("1 x Vinho raro") });
    EXPECT_FALSE(p.reason.isEmpty());
    EXPECT_EQ(p.failures, 4);
}

// The bill went out but its request cannot be deleted: later cycles retry the
// delete only, and the bill is printed once.
TEST_F(ExactlyOnceTest, ARequestThatCannotBeDeletedIsBilledOnce)
{
    pair.execInterface(QStringLiteral("create exception NO_DELETE 'pedido preso'"));
    pair.execInterface(QStringLiteral("create trigger KEEP_REQUESTS for mesa before delete as begin "
                                      "if (old.COZINHA = '7') then exception NO_DELETE; end"));
    pair.insertCloseRequest(50, QStringLiteral("000012"), 2);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(cycle.runReported());
        later();
    }
    EXPECT_EQ(printed(QStringLiteral("Caixa")), 1);
    ASSERT_EQ(notices.problems.size(), 1);
    EXPECT_TRUE(notices.problems[0].reason.contains(QStringLiteral("pedido preso")));

    pair.execInterface(QStringLiteral("drop trigger KEEP_REQUESTS"));
    EXPECT_TRUE(cycle.runReported());
    EXPECT_EQ(printed(QStringLiteral("Caixa")), 1);
    EXPECT_TRUE(ids(QStringLiteral("select id from mesa")).isEmpty());
    EXPECT_TRUE(notices.problems.isEmpty());
}

// A request row another program holds locked is skipped to the next cycle,
// never waited for: the same cycle relays the kitchen's items, and the bill
// is printed once.
TEST_F(ExactlyOnceTest, ALockedRequestDoesNotHoldTheCycle)
{
    pair.insertCloseRequest(50, QStringLiteral("000012"), 2);
    Connection other(QStringLiteral("127.0.0.1"), pair.interfacePath());
    Transaction holder(other, Transaction::Mode::ReadWrite, 0);
    Query lock(other, QStringLiteral("lock"));
    lock.setSql({ QStringLiteral("update mesa set Quant = Quant where id = 50") });
    lock.execute(holder);

    item(1, QStringLiteral("000013"), QStringLiteral("Chopp"));
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(cycle.runReported()) << notices.cycleErrors.join(QLatin1Char('\n')).toStdString();
    // The server's lock wait was ten seconds; skipping takes none of it.
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_EQ(printed(QStringLiteral("Caixa")), 1);
    EXPECT_EQ(suiteNames(), QStringList { QStringLiteral("Chopp") });
    EXPECT_EQ(ids(QStringLiteral("select id from mesa")), QList<int> { 50 });
    EXPECT_TRUE(notices.problems.isEmpty()) << "a lock is no failure";

    EXPECT_TRUE(cycle.runReported());
    EXPECT_EQ(ids(QStringLiteral("select id from mesa")), QList<int> { 50 });
    holder.rollback();
    EXPECT_TRUE(cycle.runReported());
    EXPECT_EQ(printed(QStringLiteral("Caixa")), 1);
    EXPECT_TRUE(ids(QStringLiteral("select id from mesa")).isEmpty());
}

// A relay that stopped after recording its work starts again from the
// journal: a ticket the print system accepted is not sent again, an item
// already in the suite under its drawn id is not copied again, and what did
// not happen happens once.
TEST_F(ExactlyOnceTest, ARestartFinishesWhatTheJournalBeganOnce)
{
    settings.boxes[3] = QStringLiteral("Bar");
    item(1, QStringLiteral("000012"), QStringLiteral("Chopp"));
    pair.insertQueueItem(QueueItem { .id = 2,
        .mesa = QStringLiteral("000012"),
        .imp = QStringLiteral("2"),
        .codigo = QStringLiteral("12"),
        .nomep = QStringLiteral("Caipirinha") });

    // The work as a relay records it before anything leaves: one ticket per
    // slot, suite ids 1 and 2.
    {
        RelayJournal journal(dbs->LogonP);
        journal.load();
        QList<RelayJournal::Entry> entries;
        for (int slot : { 1, 2 }) {
            RelayJournal::Entry e;
            e.created = clock.now();
            e.tableKey = QStringLiteral("000012");
            e.waiterCode = QStringLiteral("1");
            e.waiterName = QStringLiteral("ANA");
            e.slot = slot;
            e.document.lines = { QStringLiteral("ticket %1").arg(slot) };
            e.sends = { RelayJournal::Send {
                slot == 1 ? QStringLiteral("Cozinha") : QStringLiteral("Bar"), {} } };
            Query q(dbs->LogonP, QStringLiteral("q"));
            q.setSql(
                { QStringLiteral("select rdb$db_key as ROW_KEY, mesa.* from mesa where id = %1").arg(slot) });
            q.open();
            RelayJournal::Item it;
            it.rowKey = RowKeyText(q);
            it.suiteId = slot;
            it.queueId = slot;
            it.row = ReadPendingItems(q).first();
            e.items = { it };
            entries.append(e);
        }
        journal.claim(entries);
        // Before it stopped, the first ticket was under way and accepted by
        // the print system, and the second item was copied.
        journal.beginSend(*journal.open(RelayJournal::Kind::Kitchen).first(), 0);
        outputs.acceptedTitles.append(entries[0].jobTitle(0));
    }
    pair.execSuite(QStringLiteral("insert into mesa (ID, IDMESA, CODIGO, NOMEP, MESA, VEND) values "
                                  "(2, 2, '12', 'Caipirinha', '000012', 1)"));
    pair.execSuite(QStringLiteral("set generator MESA to 2"));

    ASSERT_TRUE(cycle.runReported()) << notices.cycleErrors.join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(cycle.runReported());
    ASSERT_EQ(outputs.sent.size(), 1);
    EXPECT_EQ(outputs.sent[0].target, QStringLiteral("Bar"));
    EXPECT_EQ(outputs.sent[0].lines, QStringList { QStringLiteral("ticket 2") });
    EXPECT_EQ(suiteNames(), (QStringList { QStringLiteral("Chopp"), QStringLiteral("Caipirinha") }));
    EXPECT_TRUE(ids(QStringLiteral("select id from mesa")).isEmpty());
    EXPECT_EQ(suiteIdsDrawn(), 2) << "no new ids for items the journal holds";
}

// Control characters typed on a tablet (ESC, a cash-drawer pulse, a cut, a
// line feed) never reach a printer, a port file or the kitchen monitor: each
// is a blank on the ticket, the bill and the monitor row.
TEST_F(ExactlyOnceTest, ControlCharactersFromTabletsNeverReachThePrinter)
{
    settings.boxes[2] = QStringLiteral("Informar Porta");
    settings.ports[1] = file(QStringLiteral("imp1.txt"));
    settings.boxes[3] = QStringLiteral("Monitor Cozinha");
    const QString nasty = QStringLiteral("Chopp\x1bp\x01\x19\x1dV\nExtra\x7f");
    pair.insertQueueItem(QueueItem { .id = 1,
        .mesa = QStringLiteral("000012"),
        .codigo = QStringLiteral("101"),
        .nomep = nasty,
        .texto = QStringLiteral("sem\x07gelo") });
    pair.insertQueueItem(QueueItem { .id = 2,
        .mesa = QStringLiteral("000012"),
        .imp = QStringLiteral("2"),
        .codigo = QStringLiteral("102"),
        .nomep = nasty,
        .texto = QStringLiteral("\x1b@") });
    ASSERT_TRUE(cycle.runReported()) << notices.cycleErrors.join(QLatin1Char('\n')).toStdString();
    pair.insertCloseRequest(50, QStringLiteral("000012"), 2);
    ASSERT_TRUE(cycle.runReported()) << notices.cycleErrors.join(QLatin1Char('\n')).toStdString();

    auto clean = [](const QString& text) {
        for (QChar c : text)
            if (c.unicode() < 32 || c.unicode() == 127)
                return false;
        return true;
    };
    ASSERT_EQ(outputs.sent.size(), 2); // the port ticket and the bill
    for (const auto& sent : outputs.sent)
        for (const QString& line : sent.lines)
            EXPECT_TRUE(clean(line)) << sent.channel.toStdString() << ": " << line.toStdString();
    QFile port(file(QStringLiteral("imp1.txt")));
    ASSERT_TRUE(port.open(QIODevice::ReadOnly));
    const QByteArray bytes = port.readAll();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            ++i;
            continue;
        }
        EXPECT_TRUE(b >= 32 && b != 127) << "byte " << int(b) << " at " << i;
    }
    EXPECT_TRUE(bytes.toUpper().contains("CHOPP P")) << bytes.toStdString();
    for (const QVariantMap& row : pair.suiteRows(QStringLiteral("select PRODUTO, COMPL, MESA from cozinha2")))
        for (const QVariant& v : row)
            EXPECT_TRUE(clean(v.toString())) << v.toString().toStdString();
    // The suite keeps the item as the tablet wrote it.
    EXPECT_EQ(
        pair.suiteRows(QStringLiteral("select NOMEP from mesa where CODIGO = '101'"))[0]["NOMEP"].toString(),
        nasty.left(24));
}
