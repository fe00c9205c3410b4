#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "RelayFixture.h"
#include "db/Query.h"

using testsupport::Account;
using testsupport::QueueItem;
using testsupport::Waiter;

// What the relay does with what its journal holds after a crash, a drop or a
// planted row: a send in doubt goes again marked as a possible repeat, a send
// known done never goes again, and nothing stored in the journal decides
// where a document goes or which control bytes reach a printer.
class JournalRecoveryTest : public RelayFixture {
protected:
    void SetUp() override
    {
        pair.insertAccount(Account { .id = 1, .mesa = QStringLiteral("12") });
        pair.insertWaiter(Waiter { .id = 1, .codigo = 1, .nome = QStringLiteral("ANA") });
        settings.boxes[1] = QStringLiteral("Caixa");
        settings.boxes[2] = QStringLiteral("Informar Porta");
        settings.ports[1] = file(QStringLiteral("imp1.txt"));
    }

    void order(int id, const QString& name)
    {
        pair.insertQueueItem(QueueItem { .id = id,
            .mesa = QStringLiteral("000012"),
            .codigo = QStringLiteral("K%1").arg(id),
            .nomep = name });
    }

    // One ticket for the pending rows, recorded as the relay records it,
    // with its send to the slot's port.
    RelayJournal::Entry& claimTicket(RelayJournal& journal)
    {
        journal.load();
        RelayJournal::Entry e;
        e.created = clock.now();
        e.tableKey = QStringLiteral("000012");
        e.waiterCode = QStringLiteral("1");
        e.waiterName = QStringLiteral("ANA");
        e.slot = 1;
        e.document.lines = { QStringLiteral("PEDIDO"), QStringLiteral("1 x Chopp") };
        e.sends = { RelayJournal::Send { settings.boxes[2], settings.ports[1] } };
        Query q(dbs->LogonP, QStringLiteral("q"));
        q.setSql({ QStringLiteral(
            "select rdb$db_key as ROW_KEY, rdb$record_version as ROW_VERSION, mesa.* from mesa where id = 1") });
        q.open();
        RelayJournal::Item it;
        it.row = ReadPendingItems(q).first();
        it.rowKey = it.row.rowKey;
        it.rowVersion = it.row.rowVersion;
        it.suiteId = 1;
        it.queueId = 1;
        e.items = { it };
        QList<RelayJournal::Entry> entries { e };
        journal.claim(entries);
        pair.execSuite(QStringLiteral("set generator MESA to 1"));
        return *journal.open(RelayJournal::Kind::Kitchen).first();
    }

    QList<RecordingOutputs::Sent> portSends() const
    {
        QList<RecordingOutputs::Sent> out;
        for (const auto& s : outputs.sent)
            if (s.channel == QLatin1String("port"))
                out.append(s);
        return out;
    }
};

// The three states a port send can be left in by a crash: begun and not
// recorded done (in doubt: sent again, marked), recorded done (never sent
// again), not begun (sent once, unmarked).
TEST_F(JournalRecoveryTest, APortSendInDoubtGoesAgainMarkedOthersNeverTwice)
{
    struct Case {
        const char* what;
        bool begun;
        bool returned;
        int sends;
        bool marked;
    };
    const Case cases[] = {
        { "in doubt", true, false, 1, true },
        { "recorded done", true, true, 0, false },
        { "not begun", false, false, 1, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pair.execInterface(QStringLiteral("delete from mesa"));
        pair.execSuite(QStringLiteral("delete from mesa"));
        order(1, QStringLiteral("Chopp"));
        outputs.sent.clear();
        {
            RelayJournal& journal = cycle.journal();
            journal.reset();
            journal.load();
            pair.execInterface(QStringLiteral("delete from RELAY_ITEM"));
            pair.execInterface(QStringLiteral("delete from RELAY_TICKET"));
            RelayJournal::Entry& e = claimTicket(journal);
            if (c.begun)
                journal.beginSend(e, 0);
            if (c.returned) {
                journal.sendReturned(e, 0);
                journal.flushSends();
            }
            journal.reset(); // the program stops here
        }
        ASSERT_TRUE(cycle.runReported()) << notices.cycleErrors.join(QLatin1Char('\n')).toStdString();
        ASSERT_TRUE(cycle.runReported());
        const auto sent = portSends();
        ASSERT_EQ(sent.size(), c.sends);
        if (c.sends > 0) {
            EXPECT_EQ(sent[0].lines.first() == RelayJournal::possibleRepeatLine(), c.marked)
                << sent[0].lines.join(QLatin1Char('|')).toStdString();
            EXPECT_TRUE(sent[0].lines.contains(QStringLiteral("1 x Chopp")));
        }
        EXPECT_EQ(pair.suiteRows(QStringLiteral("select count(*) as N from mesa"))[0]["N"].toInt(), 1);
        EXPECT_TRUE(ids(QStringLiteral("select id from mesa")).isEmpty());
        EXPECT_EQ(pair.interfaceRows(QStringLiteral("select count(*) as N from RELAY_TICKET where STATE = 0"))[0]["N"]
                      .toInt(),
            0);
    }
}

// Rows written into the journal by someone with a database login: a port
// path the settings do not name is never written, control bytes in the
// stored document and printer control lines never reach an output; the
// ticket goes where its slot points now, with its text blanked.
TEST_F(JournalRecoveryTest, PlantedJournalRowsAreNoAuthority)
{
    cycle.journal().load();
    const QString outside = QDir::temp().filePath(QStringLiteral("zelbor-planted-%1.txt").arg(QCoreApplication::applicationPid()));
    QFile::remove(outside);
    pair.execInterface(
        QStringLiteral("insert into RELAY_TICKET (ID, KIND, CREATED, TABLE_KEY, WAITER_NAME, SLOT, FONT_SIZE, "
                       "PREAMBLE, LINE_COUNT, DOC, SENDS, DEST1, PORT1, SENT1, BEGUN1, SENT2, STATE, FAILURES) "
                       "values (900, 'K', current_timestamp, '000012', 'X', 1, 7, '\\x1bp\\x00\\x19', 2, "
                       "'\\x1b@ABRE\\x1dV\\x00\\nGAVETA\\x07', 1, 'Informar Porta', '%1', 0, 1, 1, 0, 0)")
            .arg(outside));
    settings.boxes[3] = QStringLiteral("Bar");
    pair.execInterface(QStringLiteral("insert into RELAY_TICKET (ID, KIND, CREATED, TABLE_KEY, SLOT, FONT_SIZE, "
                                      "PREAMBLE, LINE_COUNT, DOC, SENDS, DEST1, SENT1, SENT2, STATE, FAILURES) "
                                      "values (901, 'K', current_timestamp, '000012', 2, 7, '\\x1bp\\x00\\x19', "
                                      "1, 'BAR\\x1bi', 1, 'Bar', 0, 1, 0, 0)"));
    cycle.journal().reset();

    ASSERT_TRUE(cycle.runReported()) << notices.cycleErrors.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(QFile::exists(outside)) << "written outside the settings";
    ASSERT_EQ(outputs.sent.size(), 2);
    for (const auto& sent : outputs.sent) {
        EXPECT_TRUE(sent.preamble.isEmpty()) << sent.channel.toStdString();
        if (sent.channel == QLatin1String("port")) {
            EXPECT_EQ(sent.target, settings.ports[1]);
        }
        for (const QString& line : sent.lines)
            for (QChar ch : line)
                EXPECT_GE(ch.unicode(), 32) << sent.channel.toStdString() << ": " << line.toStdString();
    }
    QFile::remove(outside);
}

// The journal's tables dropped while the relay runs: the next cycle makes
// them again with what the relay holds open, orders keep flowing, and what
// was open is neither lost nor done twice.
TEST_F(JournalRecoveryTest, ADroppedJournalIsMadeAgainWithWhatWasOpen)
{
    settings.boxes[2] = QStringLiteral("Cozinha");
    pair.execSuite(QStringLiteral("create exception REFUSED 'item recusado'"));
    pair.execSuite(QStringLiteral(
        "create trigger REFUSE for mesa before insert as begin if (new.NOMEP = 'Vinho') then exception REFUSED; end"));
    order(1, QStringLiteral("Vinho"));
    ASSERT_TRUE(cycle.runReported());
    ASSERT_EQ(notices.problems.size(), 1);

    pair.execInterface(QStringLiteral("drop table RELAY_ITEM"));
    pair.execInterface(QStringLiteral("drop table RELAY_TICKET"));
    pair.execInterface(QStringLiteral("drop generator RELAY_TICKET_ID"));
    order(2, QStringLiteral("Chopp"));
    for (int i = 0; i < 3; ++i) {
        cycle.runReported();
        clock.moment = clock.moment.addSecs(61);
    }
    order(3, QStringLiteral("Suco"));
    ASSERT_TRUE(cycle.runReported()) << notices.cycleErrors.join(QLatin1Char('\n')).toStdString();
    pair.execSuite(QStringLiteral("drop trigger REFUSE"));
    clock.moment = clock.moment.addSecs(61);
    ASSERT_TRUE(cycle.runReported()) << notices.cycleErrors.join(QLatin1Char('\n')).toStdString();

    auto printed = [this](const QString& name) {
        int n = 0;
        for (const auto& s : outputs.sent)
            n += static_cast<int>(s.lines.filter(name, Qt::CaseInsensitive).size());
        return n;
    };
    EXPECT_EQ(printed(QStringLiteral("Vinho")), 1);
    EXPECT_EQ(printed(QStringLiteral("Chopp")), 1);
    EXPECT_EQ(printed(QStringLiteral("Suco")), 1);
    QStringList names;
    for (const QVariantMap& row : pair.suiteRows(QStringLiteral("select NOMEP from mesa order by ID")))
        names.append(row["NOMEP"].toString());
    names.sort();
    EXPECT_EQ(names, (QStringList { QStringLiteral("Chopp"), QStringLiteral("Suco"), QStringLiteral("Vinho") }));
    EXPECT_TRUE(ids(QStringLiteral("select id from mesa")).isEmpty());
    EXPECT_TRUE(notices.problems.isEmpty());
}

// Texts that look like placeholders ("%1") in a port path, a printer name or
// a tablet's text are recorded as they are: the journal's statements never
// substitute into them, and the ticket ends.
TEST_F(JournalRecoveryTest, PlaceholderLikeTextsAreRecordedAsTheyAre)
{
    settings.ports[1] = file(QStringLiteral("imp%1%2.txt"));
    pair.execInterface(QStringLiteral("insert into mesa (id, mesa, imp, COZINHA, vend, Codigo, Nomep, Quant, Valor) "
                                      "values (1, '000012', '1', '9', 1, 'K1', 'Chopp %1 %3', 1, 0)"));
    ASSERT_TRUE(cycle.runReported()) << notices.cycleErrors.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(portSends().size(), 1);
    EXPECT_EQ(portSends()[0].target, settings.ports[1]);
    EXPECT_TRUE(notices.problems.isEmpty());
    const auto rows = pair.interfaceRows(QStringLiteral("select PORT1, STATE from RELAY_TICKET"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]["PORT1"].toString(), settings.ports[1]);
    EXPECT_EQ(rows[0]["STATE"].toInt(), 1);
}

// A send that went out and then a failure of the ticket's other send,
// recorded before the first one's done record was written: a crash right
// after must find the first send done, never neither begun nor done (which
// would send it again unmarked).
TEST_F(JournalRecoveryTest, AFailureRecordedAfterASendKeepsThatSendDone)
{
    order(1, QStringLiteral("Chopp"));
    RelayJournal& journal = cycle.journal();
    RelayJournal::Entry& e = claimTicket(journal);
    journal.beginSend(e, 0);
    journal.sendReturned(e, 0);
    journal.recordFailure(e, QStringLiteral("a outra impressora recusou"), clock.now());
    journal.reset(); // the program stops here
    journal.load();
    const QList<RelayJournal::Entry*> open = journal.open(RelayJournal::Kind::Kitchen);
    ASSERT_EQ(open.size(), 1);
    EXPECT_TRUE(open[0]->sends[0].done);
    EXPECT_FALSE(open[0]->sends[0].begun);
}
