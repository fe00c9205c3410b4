/*
 * Tests the tablet simulator's queue writer against a pair of test databases. The interface
 * database holds the queue table mesa, and the suite database holds the accounts and waiters. The
 * fixture seeds two accounts and one waiter. Each test then calls TabletQueue::order or close and
 * reads the interface rows back. The tests cover the columns of item and close rows, refusals that
 * leave the table empty, ids that step past rows written by others, and distinct ids when several
 * simulators on their own connections order at once.
 */
#include <latch>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "db/Connection.h"
#include "support/TestDatabases.h"
#include "tablet-sim/TabletQueue.h"

using namespace testsupport;

// The simulator writes queue rows the way the tablets do: items keyed as the
// relay keys the account, close requests naming the account as the suite
// holds it; unknown accounts and waiters are refused with a message.
class TabletQueueTest : public ::testing::Test {
protected:
    DatabasePair pair;
    // Members are built in declaration order, so pair exists before its connections are handed to
    // the queue; moving this above pair would pass connections of an unbuilt object.
    TabletQueue queue { pair.interfaceConnection(), pair.suiteConnection() };

    void SetUp() override
    {
        // The suite holds this account as "12", while the tests order it as "000012" and close it
        // as "12", so both spellings must resolve to the same account.
        pair.insertAccount(Account { .id = 1, .mesa = QStringLiteral("12") });
        // A comanda known by its text, passed through unchanged as MESA.
        pair.insertAccount(Account { .id = 2, .mesa = QStringLiteral("C101") });
        // Code 4 is the only waiter code the tests accept; ordering with code 7 is refused.
        pair.insertWaiter(Waiter { .id = 1, .codigo = 4, .nome = QStringLiteral("ANA") });
    }
};

TEST_F(TabletQueueTest, OrdersAndCloseRequestsBecomeQueueRows)
{
    // On an empty table the first id drawn is 1. This row shows slot 2 landing in IMP as "2",
    // COZINHA as "9", and an empty complement becoming the "** Sem complemento **" text.
    EXPECT_EQ(queue.order(QStringLiteral("000012"), 4, 2, QStringLiteral("208"),
                  QStringLiteral("PASTEL D'ANGOLA"), 1.5, 12, QString()),
        1);
    EXPECT_EQ(queue.order(QStringLiteral("C101"), 4, 5, QStringLiteral("101"), QStringLiteral("CHOPP"), 2,
                  8.5, QStringLiteral("sem espuma")),
        2);
    // A close request writes MESA in the suite's form "12", COZINHA "7", and the count passed here
    // (3) as QUANT.
    EXPECT_EQ(queue.close(QStringLiteral("12"), 3), 3);

    const auto rows = pair.interfaceRows(QStringLiteral("select * from mesa order by id"));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0]["MESA"].toString(), QStringLiteral("000012"));
    EXPECT_EQ(rows[0]["IMP"].toString(), QStringLiteral("2"));
    EXPECT_EQ(rows[0]["COZINHA"].toString(), QStringLiteral("9"));
    EXPECT_EQ(rows[0]["VEND"].toInt(), 4);
    EXPECT_EQ(rows[0]["NOMEP"].toString(), QStringLiteral("PASTEL D'ANGOLA"));
    EXPECT_EQ(rows[0]["TEXTO"].toString(), QStringLiteral("** Sem complemento **"));
    EXPECT_DOUBLE_EQ(rows[0]["QUANT"].toDouble(), 1.5);
    EXPECT_EQ(rows[1]["MESA"].toString(), QStringLiteral("C101"));
    EXPECT_EQ(rows[1]["TEXTO"].toString(), QStringLiteral("sem espuma"));
    EXPECT_EQ(rows[2]["MESA"].toString(), QStringLiteral("12"));
    EXPECT_EQ(rows[2]["COZINHA"].toString(), QStringLiteral("7"));
    EXPECT_DOUBLE_EQ(rows[2]["QUANT"].toDouble(), 3);
}

TEST_F(TabletQueueTest, UnknownAccountsWaitersAndSlotsAreRefused)
{
    // Returns the message of a thrown std::runtime_error, or an empty string when the call
    // succeeds; any other exception type escapes and fails the test.
    const auto refused = [](auto&& call) {
        try {
            call();
        } catch (const std::runtime_error& e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    };
    // Account "99" is unknown, and the message must name it.
    EXPECT_TRUE(refused([&] { queue.order(QStringLiteral("99"), 4, 1, "1", "X", 1, 1, {}); }).contains("99"));
    // Account 12 exists, but waiter code 7 does not, so the message must name 7.
    EXPECT_TRUE(refused([&] { queue.order(QStringLiteral("12"), 7, 1, "1", "X", 1, 1, {}); }).contains("7"));
    // -1 and 6 are the first values just outside the accepted 0 to 5; streaming slot names the
    // failing case.
    for (int slot : { -1, 6 })
        EXPECT_EQ(refused([&] { queue.order(QStringLiteral("12"), 4, slot, "1", "X", 1, 1, {}); }),
            QStringLiteral("A impressora (slot) vai de 0 a 5."))
            << slot;
    EXPECT_FALSE(refused([&] { queue.close(QStringLiteral("A7"), 2); }).isEmpty());
    // No refused call may leave a partial row behind.
    EXPECT_TRUE(pair.interfaceRows(QStringLiteral("select * from mesa")).isEmpty());
}

TEST_F(TabletQueueTest, IdsStepPastRowsTheTabletsWrote)
{
    // Rows written by the tablets themselves, before and between the
    // simulator's orders: the simulator's ids never meet theirs.
    pair.insertQueueItem(QueueItem { .id = 50, .mesa = QStringLiteral("000012") });
    // With a row at 50 already present, the next id is 51, not 1.
    EXPECT_EQ(queue.order(QStringLiteral("12"), 4, 1, "1", "X", 1, 1, {}), 51);
    EXPECT_EQ(queue.order(QStringLiteral("12"), 4, 1, "1", "X", 1, 1, {}), 52);
    pair.insertQueueItem(QueueItem { .id = 60, .mesa = QStringLiteral("000012") });
    // A close request draws from the same sequence, so after the outside row at 60 it gets 61.
    EXPECT_EQ(queue.close(QStringLiteral("12"), 2), 61);

    // Only the generator was added: the queue table keeps no index, key or
    // trigger of the simulator's.
    EXPECT_EQ(pair.interfaceRows(QStringLiteral("select * from rdb$generators where rdb$generator_name = "
                                                "'SIMULADOR_MESA'"))
                  .size(),
        1);
    // rdb$indices and rdb$triggers are Firebird's system tables; an empty result shows that MESA
    // was left as the tablets created it.
    EXPECT_TRUE(
        pair.interfaceRows(QStringLiteral("select * from rdb$indices where rdb$relation_name = 'MESA'"))
            .isEmpty());
    EXPECT_TRUE(
        pair.interfaceRows(QStringLiteral("select * from rdb$triggers where rdb$relation_name = 'MESA'"))
            .isEmpty());
}

TEST_F(TabletQueueTest, SimulatorsOrderingAtOnceDrawDistinctIds)
{
    // Several simulators, each with its own connections, start together on a
    // database where the generator does not exist yet and order at once.
    constexpr int kSimulators = 3;
    constexpr int kOrders = 40;
    // Each thread opens its connections and builds its queue before arriving, so all orders start
    // together and race on the not-yet-created generator.
    std::latch start(kSimulators);
    std::vector<std::thread> simulators;
    // Each thread writes only failures[s], so no lock is needed. Exceptions are caught inside the
    // thread because one escaping a std::thread ends the process.
    std::vector<QString> failures(kSimulators);
    for (int s = 0; s < kSimulators; ++s) {
        simulators.emplace_back([&, s] {
            try {
                Connection interfaceDb(
                    QStringLiteral("127.0.0.1"), pair.interfacePath(), RegionalSettings::brazilian());
                Connection suiteDb(
                    QStringLiteral("127.0.0.1"), pair.suitePath(), RegionalSettings::brazilian());
                interfaceDb.open();
                suiteDb.open();
                TabletQueue own(interfaceDb, suiteDb);
                start.arrive_and_wait();
                for (int i = 0; i < kOrders; ++i)
                    own.order(QStringLiteral("12"), 4, 1, QString::number(s), QStringLiteral("X"), 1, 1, {});
            } catch (const std::exception& e) {
                failures[s] = QString::fromUtf8(e.what());
            }
        });
    }
    for (auto& t : simulators)
        t.join();
    for (const QString& failure : failures)
        EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();

    const auto rows = pair.interfaceRows(QStringLiteral("select id from mesa"));
    // 3 simulators × 40 orders = 120 rows.
    EXPECT_EQ(rows.size(), kSimulators * kOrders);
    std::set<qint64> ids;
    for (const auto& row : rows)
        ids.insert(row["ID"].toLongLong());
    // The set drops repeats, so 120 distinct ids means no two orders shared an id.
    EXPECT_EQ(ids.size(), static_cast<size_t>(kSimulators * kOrders));
}
