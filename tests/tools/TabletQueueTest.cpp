#include <gtest/gtest.h>

#include "support/TestDatabases.h"
#include "tablet-sim/TabletQueue.h"

using namespace testsupport;

// The simulator writes queue rows the way the tablets do: items keyed as the
// relay keys the account, close requests naming the account as the suite
// holds it; unknown accounts and waiters are refused with a message.
class TabletQueueTest : public ::testing::Test {
protected:
    DatabasePair pair;
    TabletQueue queue { pair.interfaceConnection(), pair.suiteConnection() };

    void SetUp() override
    {
        pair.insertAccount(Account { .id = 1, .mesa = QStringLiteral("12") });
        pair.insertAccount(Account { .id = 2, .mesa = QStringLiteral("C101") });
        pair.insertWaiter(Waiter { .id = 1, .codigo = 4, .nome = QStringLiteral("ANA") });
    }
};

TEST_F(TabletQueueTest, OrdersAndCloseRequestsBecomeQueueRows)
{
    EXPECT_EQ(queue.order(QStringLiteral("000012"), 4, 2, QStringLiteral("208"),
                  QStringLiteral("PASTEL D'ANGOLA"), 1.5, 12, QString()),
        1);
    EXPECT_EQ(queue.order(QStringLiteral("C101"), 4, 5, QStringLiteral("101"), QStringLiteral("CHOPP"), 2,
                  8.5, QStringLiteral("sem espuma")),
        2);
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
    const auto refused = [](auto&& call) {
        try {
            call();
        } catch (const std::runtime_error& e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    };
    EXPECT_TRUE(refused([&] { queue.order(QStringLiteral("99"), 4, 1, "1", "X", 1, 1, {}); }).contains("99"));
    EXPECT_TRUE(refused([&] { queue.order(QStringLiteral("12"), 7, 1, "1", "X", 1, 1, {}); }).contains("7"));
    EXPECT_FALSE(refused([&] { queue.order(QStringLiteral("12"), 4, 6, "1", "X", 1, 1, {}); }).isEmpty());
    EXPECT_FALSE(refused([&] { queue.close(QStringLiteral("A7"), 2); }).isEmpty());
    EXPECT_TRUE(pair.interfaceRows(QStringLiteral("select * from mesa")).isEmpty());
}
