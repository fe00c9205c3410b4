#include "relay/JournalStatistics.h"
#include "RelayFixture.h"

using testsupport::Account;
using testsupport::QueueItem;
using testsupport::Waiter;

namespace {

const QDate kToday(2024, 12, 9);

} // namespace

class JournalStatisticsTest : public RelayFixture {
protected:
    void SetUp() override
    {
        pair.insertAccount(Account { .id = 1, .mesa = QStringLiteral("12") });
        pair.insertWaiter(Waiter { .id = 1, .codigo = 3, .nome = QStringLiteral("ANA") });
    }

    // Items for slot 1 (and slot 2), relayed by one cycle at the moment.
    void relayAt(const QDateTime& moment, int slot1Items, int slot2Items = 0)
    {
        for (int i = 0; i < slot1Items + slot2Items; ++i)
            pair.insertQueueItem(QueueItem { .id = ++m_nextId,
                .mesa = QStringLiteral("000012"),
                .imp = i < slot1Items ? QStringLiteral("1") : QStringLiteral("2"),
                .vend = 3,
                .nomep = QStringLiteral("Item %1").arg(m_nextId) });
        clock.moment = moment;
        cycle.run();
    }

    int tickets()
    {
        return static_cast<int>(pair.interfaceRows(QStringLiteral("select ID from RELAY_TICKET")).size());
    }
    int items()
    {
        return static_cast<int>(pair.interfaceRows(QStringLiteral("select POS from RELAY_ITEM")).size());
    }

    JournalStatistics stats { dbs->LogonP };
    int m_nextId = 0;
};

TEST_F(JournalStatisticsTest, NothingToCountOrPruneBeforeTheJournalExists)
{
    EXPECT_EQ(stats.itemsRelayedOn(kToday), 0);
    EXPECT_EQ(stats.pruneBefore(QDateTime(kToday, QTime(12, 0))), 0);
    EXPECT_EQ(stats.pruneDaily(QDateTime(kToday, QTime(12, 0))), 0);
    // The tables made later are found.
    relayAt(QDateTime(kToday, QTime(9, 0)), 2);
    EXPECT_EQ(stats.itemsRelayedOn(kToday), 2);
}

// Items count on the day their ticket was made, once they were moved into the
// suite; that happens also when the ticket's printer fails (the failure is
// reported and the ticket retried on its own).
TEST_F(JournalStatisticsTest, CountsTheItemsRelayedOnADay)
{
    relayAt(QDateTime(kToday.addDays(-1), QTime(23, 59, 59)), 4);
    relayAt(QDateTime(kToday, QTime(0, 0)), 2, 1);
    relayAt(QDateTime(kToday, QTime(23, 59, 59, 999)), 1);
    settings.boxes[3] = QStringLiteral("Copa");
    outputs.failingPrinters = QStringList { QStringLiteral("Copa") };
    relayAt(QDateTime(kToday, QTime(12, 0)), 0, 3);

    EXPECT_EQ(stats.itemsRelayedOn(kToday.addDays(-1)), 4);
    EXPECT_EQ(stats.itemsRelayedOn(kToday), 7);
    EXPECT_EQ(stats.itemsRelayedOn(kToday.addDays(1)), 0);
}

// Finished entries older than eight days go with their items, at most once a
// day; open ones stay whatever their age, so a week back is always kept.
TEST_F(JournalStatisticsTest, PrunesFinishedEntriesOlderThanEightDaysOnceADay)
{
    const QDateTime now(kToday, QTime(21, 5, 33));
    for (int i = 0; i < 5; ++i)
        relayAt(now, 1 + i % 2);
    const QList<QVariantMap> made
        = pair.interfaceRows(QStringLiteral("select ID from RELAY_TICKET order by ID"));
    ASSERT_EQ(made.size(), 5);
    const struct {
        QDateTime created;
        int state;
        bool kept;
    } entries[] = {
        { now.addDays(-20), 1, false },
        { now.addDays(-8).addSecs(-60), 1, false },
        { now.addDays(-20), 0, true }, // still open: never pruned
        { now.addDays(-8).addSecs(60), 1, true },
        { now, 1, true },
    };
    int itemsKept = 0;
    for (int i = 0; i < 5; ++i) {
        const qint64 id = made[i].value(QStringLiteral("ID")).toLongLong();
        pair.execInterface(QStringLiteral("update RELAY_TICKET set CREATED = '%1', STATE = %2 where ID = %3")
                               .arg(entries[i].created.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                               .arg(entries[i].state)
                               .arg(id));
        if (entries[i].kept)
            itemsKept += 1 + i % 2;
    }

    EXPECT_EQ(stats.pruneDaily(now), 2);
    EXPECT_EQ(tickets(), 3);
    EXPECT_EQ(items(), itemsKept);
    // No item is left without its ticket.
    EXPECT_TRUE(pair.interfaceRows(QStringLiteral("select POS from RELAY_ITEM i where not exists "
                                                  "(select 1 from RELAY_TICKET t where t.ID = i.TICKET_ID)"))
                    .isEmpty());
    // The history still reaches a week back.
    EXPECT_EQ(cycle.journal().history(now.addDays(-8)).size(), 2);

    // Once a day: later the same day nothing goes, the next day the cut moves.
    EXPECT_EQ(stats.pruneDaily(now.addSecs(3600)), 0);
    EXPECT_EQ(stats.pruneDaily(now.addDays(1)), 1);
    EXPECT_EQ(tickets(), 2);
}
