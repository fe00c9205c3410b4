#include "relay/QueueReport.h"
#include "RelayFixture.h"

using testsupport::Account;
using testsupport::QueueItem;
using testsupport::Waiter;

namespace {

QueueRow kitchenRow(const QString& mesa, const QString& imp, const QString& vend)
{
    QueueRow row;
    row.id = 1;
    row.mesa = mesa;
    row.imp = imp;
    row.cozinha = QStringLiteral("9");
    row.vend = vend;
    row.nomep = QStringLiteral("Chopp");
    row.quant = 2;
    return row;
}

} // namespace

// The walk's matching rules, row by row: the table key, the slot and the
// waiter code, compared as the server compares them.
TEST(ClassifyQueue, SortsEachKitchenRowAsTheWalkWould)
{
    using R = StuckReason;
    const QStringList keys { QStringLiteral("000012"), QStringLiteral("BALCAO") };
    const QStringList codes { QStringLiteral("3"), QStringLiteral("007"), QString(), QStringLiteral("X9 ") };
    const struct {
        const char* mesa;
        const char* imp;
        const char* vend;
        QList<StuckReason> reasons; // empty: the relay takes it
    } cases[] = {
        { "000012", "1", "3", {} },
        { "000012 ", "5 ", "3", {} }, // trailing blanks do not count
        { "BALCAO", "0", "7", {} }, // waiter code 007 is the number 7
        { "BALCAO", "2", "X9", {} }, // a code that is no number compares as text
        { "12", "1", "3", { R::UnknownTable } }, // the key is 000012
        { " 000012", "1", "3", { R::UnknownTable } }, // leading blanks count
        { "balcao", "1", "3", { R::UnknownTable } },
        { "000012", "6", "3", { R::BadSlot } },
        { "000012", "01", "3", { R::BadSlot } },
        { "000012", "", "3", { R::BadSlot } },
        { "000012", "1", "4", { R::UnknownWaiter } },
        { "000012", "1", "", { R::UnknownWaiter } }, // no waiter without a code matches
        { "13", "9", "4", { R::UnknownTable, R::UnknownWaiter, R::BadSlot } },
    };
    for (const auto& c : cases) {
        const QueueFigures figures = ClassifyQueue(
            { kitchenRow(QString::fromUtf8(c.mesa), QString::fromUtf8(c.imp), QString::fromUtf8(c.vend)) },
            keys, codes);
        const std::string label = std::string(c.mesa) + " / " + c.imp + " / " + c.vend;
        if (c.reasons.isEmpty()) {
            EXPECT_EQ(figures.waitingItems, 1) << label;
            EXPECT_TRUE(figures.stuck.isEmpty()) << label;
        } else {
            EXPECT_EQ(figures.waitingItems, 0) << label;
            ASSERT_EQ(figures.stuck.size(), 1) << label;
            EXPECT_EQ(figures.stuck[0].reasons, c.reasons) << label;
        }
    }
}

TEST(ClassifyQueue, CountsCloseRequestsAndLeavesMarkedAndForeignRowsOut)
{
    QueueRow nullTable = kitchenRow(QString(), QStringLiteral("1"), QStringLiteral("3"));
    nullTable.hasMesa = false;
    QueueRow nullWaiter = kitchenRow(QStringLiteral("000012"), QStringLiteral("1"), QString());
    nullWaiter.hasVend = false;
    QueueRow close = kitchenRow(QStringLiteral("000012"), QString(), QString());
    close.cozinha = QStringLiteral("7");
    QueueRow other = kitchenRow(QStringLiteral("000012"), QStringLiteral("1"), QStringLiteral("3"));
    other.cozinha = QStringLiteral("1");
    const QList<QueueRow> rows { kitchenRow(
                                     QStringLiteral("EXCLUIR"), QStringLiteral("1"), QStringLiteral("3")),
        kitchenRow(QStringLiteral("EXCLUIR"), QStringLiteral("8"), QStringLiteral("99")), nullTable,
        nullWaiter, close, close, other,
        kitchenRow(QStringLiteral("000012"), QStringLiteral("3"), QStringLiteral("3")) };

    const QueueFigures figures = ClassifyQueue(rows, { QStringLiteral("000012") }, { QStringLiteral("3") });
    EXPECT_EQ(figures.waitingItems, 1);
    EXPECT_EQ(figures.closeRequests, 2);
    ASSERT_EQ(figures.stuck.size(), 2);
    EXPECT_EQ(figures.stuck[0].reasons, QList<StuckReason> { StuckReason::UnknownTable });
    EXPECT_EQ(figures.stuck[1].reasons, QList<StuckReason> { StuckReason::UnknownWaiter });
    EXPECT_EQ(figures.stuck[0].itemText(), QStringLiteral("2 x Chopp"));
    EXPECT_EQ(StuckRow({ {}, { StuckReason::UnknownTable, StuckReason::BadSlot } }).reasonText(),
        QStringLiteral("mesa sem conta aberta; impressora fora de 0 a 5"));
}

// The report against the real databases says beforehand what a relay cycle
// does: the rows it counts as waiting are the ones the cycle takes, and the
// rows it lists as stuck are exactly the ones the cycle leaves.
class QueueReportTest : public RelayFixture { };

TEST_F(QueueReportTest, SaysWhichRowsTheRelayTakesAndWhichItLeaves)
{
    pair.insertAccount(Account { .id = 1, .mesa = QStringLiteral("12") });
    pair.insertAccount(Account { .id = 2, .mesa = QStringLiteral(" Balcao ") });
    pair.insertWaiter(Waiter { .id = 1, .codigo = 3, .nome = QStringLiteral("ANA") });
    pair.insertWaiter(Waiter { .id = 2, .codigo = 5, .nome = QStringLiteral("RUI") });
    auto item = [this](int id, const char* mesa, const char* imp, std::optional<int> vend) {
        pair.insertQueueItem(QueueItem { .id = id,
            .mesa = QString::fromUtf8(mesa),
            .imp = QString::fromUtf8(imp),
            .vend = vend,
            .nomep = QStringLiteral("Item %1").arg(id),
            .quant = 1 });
    };
    item(1, "000012", "1", 3);
    item(2, "Balcao", "0", 5);
    item(3, "000012", "5", 5);
    item(4, "12", "1", 3); // not the key
    item(5, "000012", "7", 3); // no such slot
    item(6, "000012", "2", 9); // no such waiter
    item(7, "Balcao", "1", std::nullopt);
    item(8, "EXCLUIR", "1", 3); // already transferred, waits for the purge
    pair.insertCloseRequest(20, QStringLiteral("000012"), 2);

    QueueReport report(*dbs, RegionalSettings::brazilian());
    const QueueFigures before = report.read();
    EXPECT_EQ(before.waitingItems, 3);
    EXPECT_EQ(before.closeRequests, 1);
    QList<int> stuckIds;
    for (const StuckRow& stuck : before.stuck)
        stuckIds.append(stuck.row.id.value_or(-1));
    std::sort(stuckIds.begin(), stuckIds.end());
    EXPECT_EQ(stuckIds, (QList<int> { 4, 5, 6, 7 }));

    cycle.run();
    EXPECT_EQ(pair.suiteRows(QStringLiteral("select ID from mesa")).size(), 3);
    EXPECT_EQ(ids(QStringLiteral("select id from mesa order by id")), stuckIds);

    const QueueFigures after = report.read();
    EXPECT_EQ(after.waitingItems, 0);
    EXPECT_EQ(after.closeRequests, 0);
    EXPECT_EQ(after.stuck.size(), 4);
}
