#include <gtest/gtest.h>

#include "RelayFixture.h"
#include "relay/DocumentState.h"
#include "relay/Reprinter.h"

using testsupport::Account;
using testsupport::QueueItem;
using testsupport::Waiter;

// What the operator does with a ticket or bill that does not go out: deliver
// it by hand (the relay gives its sends up, its items still reach the suite
// once), or reprint it elsewhere (the reprint takes its place). The history
// tells both.
class DiscardAndReprintTest : public RelayFixture {
protected:
    void SetUp() override
    {
        pair.insertAccount(Account { .id = 1, .mesa = QStringLiteral("12"), .vendedor = 3 });
        pair.insertWaiter(Waiter { .id = 1, .codigo = 3, .nome = QStringLiteral("ANA") });
        settings.boxes[1] = QStringLiteral("Caixa");
        settings.boxes[2] = QStringLiteral("Cozinha");
        outputs.failingPrinters = { QStringLiteral("Cozinha"), QStringLiteral("Caixa") };
    }

    void item(int id, const char* codigo, const char* name)
    {
        pair.insertQueueItem(QueueItem { .id = id,
            .mesa = QStringLiteral("000012"),
            .imp = QStringLiteral("1"),
            .vend = 3,
            .codigo = QString::fromUtf8(codigo),
            .nomep = QString::fromUtf8(name),
            .quant = 1 });
    }

    // Runs a cycle once every pause is over.
    void later()
    {
        clock.moment = clock.moment.addSecs(61);
        ASSERT_TRUE(cycle.runReported()) << notices.cycleErrors.join(QLatin1Char('\n')).toStdString();
    }

    QList<RelayJournal::Entry> history() { return cycle.journal().history(QDateTime(clock.moment.date(), {})); }
    int printedTo(const QString& printer)
    {
        int n = 0;
        for (const RecordingOutputs::Sent& s : outputs.sent)
            n += s.target == printer ? 1 : 0;
        return n;
    }
};

// Delivered by hand: never sent again, also when the printer comes back;
// the items are copied once (here only after the suite accepts them) and
// the ticket ends; the bill's request is still done.
TEST_F(DiscardAndReprintTest, ADiscardedTicketIsNeverSentAndItsItemsStillReachTheSuiteOnce)
{
    pair.execSuite(QStringLiteral("alter table mesa add constraint SEM_999 check (CODIGO <> '999')"));
    item(1, "999", "Chopp");
    pair.insertCloseRequest(9, QStringLiteral("000012"), 2);
    ASSERT_TRUE(cycle.runReported());
    const QList<RelayProblem> problems = cycle.problems();
    ASSERT_EQ(problems.size(), 2);
    for (const RelayProblem& p : problems)
        EXPECT_TRUE(cycle.discard(p.entryId)) << p.what.toStdString();
    EXPECT_TRUE(cycle.problems().isEmpty());
    EXPECT_FALSE(cycle.discard(problems[0].entryId)) << "nothing left to give up";

    outputs.failingPrinters.clear();
    later();
    later();
    EXPECT_EQ(printedTo(QStringLiteral("Cozinha")), 0);
    EXPECT_EQ(printedTo(QStringLiteral("Caixa")), 0);
    // The bill's request went.
    EXPECT_TRUE(pair.interfaceRows(QStringLiteral("select * from mesa where COZINHA <> '9'")).isEmpty());
    // The ticket waits for its items only.
    EXPECT_TRUE(pair.suiteRows(QStringLiteral("select * from mesa")).isEmpty());
    pair.execSuite(QStringLiteral("alter table mesa drop constraint SEM_999"));
    later();
    later();
    EXPECT_EQ(pair.suiteRows(QStringLiteral("select * from mesa where CODIGO = '999'")).size(), 1);
    EXPECT_TRUE(pair.interfaceRows(QStringLiteral("select * from RELAY_TICKET where STATE = 0")).isEmpty());
    EXPECT_EQ(printedTo(QStringLiteral("Cozinha")), 0);

    const QList<RelayJournal::Entry> entries = history();
    ASSERT_EQ(entries.size(), 2);
    for (const RelayJournal::Entry& e : entries)
        EXPECT_EQ(DocumentStateOf(e, QList<PrintJobFacts> {}).text, QStringLiteral("descartado pelo operador"));
}

// A stuck ticket reprinted on another printer: the reprint carries its mark,
// is a row of the history, and the relay no longer sends the first copy when
// its printer comes back.
TEST_F(DiscardAndReprintTest, AReprintTakesThePlaceOfAStuckTicketAndIsARowOfTheHistory)
{
    item(1, "101", "Chopp");
    ASSERT_TRUE(cycle.runReported());
    QList<RelayJournal::Entry> entries = history();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(DocumentStateOf(entries[0], QList<PrintJobFacts> {}).text, QStringLiteral("falhou (impressora fora de linha)"));

    Reprinter reprinter(cycle.journal(), outputs, [this](qint64 id) { return cycle.discard(id); });
    const QDateTime when(clock.moment.date(), QTime(21, 7, 10));
    // The other printer fails too: nothing changes but a failed row.
    outputs.failingPrinters.append(QStringLiteral("Bar"));
    EXPECT_THROW(reprinter.reprint(entries[0], ReprintTarget::printer(QStringLiteral("Bar")), when), OutputError);
    EXPECT_EQ(cycle.problems().size(), 1);
    outputs.failingPrinters.removeAll(QStringLiteral("Bar"));
    const Reprinter::Result done
        = reprinter.reprint(entries[0], ReprintTarget::printer(QStringLiteral("Bar")), when.addSecs(5));
    EXPECT_TRUE(done.firstCopy.contains(QStringLiteral("o envio pendente não será mais feito")))
        << done.firstCopy.toStdString();
    ASSERT_EQ(printedTo(QStringLiteral("Bar")), 1);
    EXPECT_EQ(outputs.sent.last().lines.value(0), QStringLiteral("*** REIMPRESSÃO 21:07 ***"));
    EXPECT_EQ(outputs.sent.last().lines.mid(1), entries[0].document.lines);
    EXPECT_EQ(outputs.sent.last().title, done.title);

    outputs.failingPrinters.clear();
    later();
    later();
    EXPECT_EQ(printedTo(QStringLiteral("Cozinha")), 0);
    EXPECT_EQ(pair.suiteRows(QStringLiteral("select * from mesa")).size(), 1);

    entries = history();
    ASSERT_EQ(entries.size(), 3); // newest first: the reprint, the failed one, the ticket
    EXPECT_EQ(entries[0].reprintOf, entries[2].id);
    EXPECT_EQ(entries[0].jobTitle(0), done.title);
    EXPECT_EQ(entries[0].sends.value(0).destination, QStringLiteral("Bar"));
    EXPECT_TRUE(entries[0].error.isEmpty());
    EXPECT_EQ(entries[1].reprintOf, entries[2].id);
    EXPECT_EQ(entries[1].error, QStringLiteral("impressora fora de linha"));
    EXPECT_EQ(DocumentStateOf(entries[1], QList<PrintJobFacts> {}).text, QStringLiteral("falhou (impressora fora de linha)"));
    EXPECT_EQ(DocumentStateOf(entries[2], QList<PrintJobFacts> {}).text, QStringLiteral("substituído pela reimpressão"));

    // A reprint of a ticket that went out is a copy and nothing more.
    const Reprinter::Result copy
        = reprinter.reprint(entries[2], ReprintTarget::printer(QStringLiteral("Bar")), when.addSecs(60));
    EXPECT_TRUE(copy.firstCopy.isEmpty()) << copy.firstCopy.toStdString();
    EXPECT_EQ(history().size(), 4);
}
