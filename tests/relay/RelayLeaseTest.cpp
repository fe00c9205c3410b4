// One relay per interface database: the lease row, asked through two
// connections as two copies of the program would, and the relay cycle that
// runs no pass without it.

#include <memory>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "RelayFakes.h"
#include "config/LineList.h"
#include "db/Connection.h"
#include "db/Databases.h"
#include "output/PrintDocument.h"
#include "relay/RelayContext.h"
#include "relay/RelayCycle.h"
#include "relay/RelayLease.h"
#include "support/TestDatabases.h"

using namespace std::chrono_literals;
using testsupport::Account;
using testsupport::QueueItem;
using testsupport::Waiter;

namespace {

// The id of a process that has ended and been reaped.
qint64 deadPid()
{
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

QString refusalNaming(const RelayLease::Identity& holder)
{
    return QStringLiteral("outra cópia do programa está enviando deste banco (usuário %1 em %2, pasta %3)")
        .arg(holder.user, holder.host, holder.folder);
}

class RelayLeaseTest : public ::testing::Test {
protected:
    testsupport::DatabasePair pair { testsupport::DatabasePair::Create::InterfaceOnly };
    Connection first { QStringLiteral("127.0.0.1"), pair.interfacePath() };
    Connection second { QStringLiteral("127.0.0.1"), pair.interfacePath() };
    RelayLease::Identity firstCopy = RelayLease::Identity::ofThisProcess(QStringLiteral("/srv/bar-a"));
    RelayLease::Identity secondCopy = RelayLease::Identity::ofThisProcess(QStringLiteral("/srv/bar-b"));

    // Makes the lease table, as a first copy's start does, and leaves it free.
    void makeTable()
    {
        RelayLease maker(first, RelayLease::Identity::ofThisProcess(QString()));
        ASSERT_TRUE(maker.renew());
        maker.release();
    }

    void setExpiry(const QString& expression)
    {
        pair.execInterface(QStringLiteral("update RELAY_LEASE set EXPIRES = %1").arg(expression));
    }
};

} // namespace

TEST_F(RelayLeaseTest, TheFirstCopyHoldsTheSecondIsRefusedAndToldWho)
{
    RelayLease a(first, firstCopy);
    RelayLease b(second, secondCopy);
    ASSERT_TRUE(a.renew());
    EXPECT_TRUE(a.takenAfresh());
    EXPECT_TRUE(a.refusal().isEmpty());

    EXPECT_FALSE(b.renew());
    EXPECT_EQ(b.holder().who.token, firstCopy.token);
    EXPECT_EQ(b.holder().who.pid, static_cast<qint64>(getpid()));
    EXPECT_EQ(b.holder().who.bootId, firstCopy.bootId);
    EXPECT_EQ(b.refusal(), refusalNaming(firstCopy));

    // Renewing is one statement, and keeps the claim where it was.
    const quint64 before = first.statementCount();
    ASSERT_TRUE(a.renew());
    EXPECT_EQ(first.statementCount() - before, 1u);
    EXPECT_FALSE(a.takenAfresh());
    EXPECT_FALSE(b.renew());

    // The expiry is the server's time plus the lease's length.
    const RelayLease::Holder& h = a.holder();
    EXPECT_NEAR(h.serverNow.msecsTo(h.expires), RelayLease::kDefaultSeconds * 1000, 1000);
    const auto row = pair.interfaceRows(QStringLiteral("select USER_NAME, HOST_NAME, FOLDER from RELAY_LEASE"));
    ASSERT_EQ(row.size(), 1);
    EXPECT_EQ(row[0]["USER_NAME"].toString(), firstCopy.user);
    EXPECT_EQ(row[0]["HOST_NAME"].toString(), firstCopy.host);
    EXPECT_EQ(row[0]["FOLDER"].toString(), QStringLiteral("/srv/bar-a"));
}

// The row's expiry against the server's clock decides, whatever the local
// clock says: here it is set by the server's own CURRENT_TIMESTAMP.
TEST_F(RelayLeaseTest, TakenOverOnlyWhenExpiredByTheServerClock)
{
    struct Case {
        const char* expires;
        bool taken;
    };
    const Case cases[] = {
        { "DATEADD(-1 SECOND TO CURRENT_TIMESTAMP)", true },
        { "DATEADD(10 SECOND TO CURRENT_TIMESTAMP)", false },
        { "DATEADD(29 SECOND TO CURRENT_TIMESTAMP)", false },
        // Further ahead than a lease can reach: the server's clock was set back.
        { "DATEADD(2 HOUR TO CURRENT_TIMESTAMP)", true },
        { "NULL", true },
    };
    makeTable();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expires);
        pair.execInterface(QStringLiteral("delete from RELAY_LEASE"));
        RelayLease a(first, RelayLease::Identity::ofThisProcess(QStringLiteral("/srv/bar-a")));
        RelayLease b(second, RelayLease::Identity::ofThisProcess(QStringLiteral("/srv/bar-b")));
        ASSERT_TRUE(a.renew());
        setExpiry(QString::fromLatin1(c.expires));
        EXPECT_EQ(b.renew(), c.taken);
        EXPECT_EQ(a.renew(), !c.taken);
        if (c.taken) {
            EXPECT_TRUE(b.takenAfresh());
            EXPECT_EQ(a.refusal(), refusalNaming(b.identity()));
        }
    }
}

TEST_F(RelayLeaseTest, ExpiresWhenNotRenewedAndRenewalKeepsIt)
{
    RelayLease a(first, firstCopy, 2);
    RelayLease b(second, secondCopy, 2);
    ASSERT_TRUE(a.renew());
    // Renewed every half second, it is never free for four seconds.
    const QDateTime firstExpiry = a.holder().expires;
    for (int i = 0; i < 8; ++i) {
        std::this_thread::sleep_for(500ms);
        ASSERT_TRUE(a.renew()) << i;
        ASSERT_FALSE(b.renew()) << i;
    }
    EXPECT_GT(a.holder().expires, firstExpiry.addMSecs(3000));

    // Left alone for longer than its length, it goes to the copy that asks.
    std::this_thread::sleep_for(2500ms);
    ASSERT_TRUE(b.renew());
    EXPECT_FALSE(a.renew());
    EXPECT_EQ(a.refusal(), refusalNaming(secondCopy));

    // Released, it is free at once.
    b.release();
    EXPECT_TRUE(a.renew());
    EXPECT_TRUE(a.takenAfresh());
    EXPECT_FALSE(b.renew());
}

// A holder on this machine since the same boot whose process is gone (the
// program was killed) is replaced at once; elsewhere, or while it runs, the
// claim waits for its expiry.
TEST_F(RelayLeaseTest, ADeadProcessOfThisMachineIsReplacedAtOnce)
{
    const qint64 gone = deadPid();
    struct Case {
        const char* what;
        QString host;
        QString bootId;
        qint64 pid;
        bool taken;
    };
    const RelayLease::Identity here = RelayLease::Identity::ofThisProcess(QString());
    ASSERT_FALSE(here.bootId.isEmpty()) << "no boot id on this machine";
    const Case cases[] = {
        { "dead, here", here.host, here.bootId, gone, true },
        { "dead, another machine", QStringLiteral("outra-maquina"), here.bootId, gone, false },
        { "dead, before a reboot", here.host, QStringLiteral("00000000-0000-0000-0000-000000000000"), gone,
            false },
        { "running, here", here.host, here.bootId, static_cast<qint64>(getppid()), false },
        { "no boot id", here.host, QString(), gone, false },
    };
    makeTable();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pair.execInterface(QStringLiteral("delete from RELAY_LEASE"));
        RelayLease::Identity killed = RelayLease::Identity::ofThisProcess(QStringLiteral("/srv/bar-a"));
        killed.host = c.host;
        killed.bootId = c.bootId;
        killed.pid = c.pid;
        {
            RelayLease old(first, killed);
            ASSERT_TRUE(old.renew());
            first.close(); // a killed copy releases nothing
        }
        RelayLease restarted(second, secondCopy);
        EXPECT_EQ(restarted.renew(), c.taken);
        if (!c.taken) {
            EXPECT_EQ(restarted.holder().who.token, killed.token);
        }
    }
}

TEST_F(RelayLeaseTest, ADroppedLeaseTableIsMadeAgain)
{
    {
        RelayLease a(first, firstCopy);
        ASSERT_TRUE(a.renew());
        pair.execInterface(QStringLiteral("drop table RELAY_LEASE"));
        EXPECT_TRUE(a.renew());
        EXPECT_TRUE(a.takenAfresh()) << "a new row, a new claim";
        RelayLease b(second, secondCopy);
        EXPECT_FALSE(b.renew());
        EXPECT_EQ(b.refusal(), refusalNaming(firstCopy));
    }
    // The one that made it first released it when it went.
    RelayLease c(second, secondCopy);
    EXPECT_TRUE(c.renew());
}

// ---------------------------------------------------------------------------
// The relay cycle under the lease

namespace {

struct LeaseNotices : RecordingNotices {
    QStringList lease; // every change told, in order
    void relayLeaseChanged(const QString& refusal) override { lease.append(refusal); }
};

// One copy of the program: its own connections, outputs and notices.
struct Copy {
    Copy(const testsupport::DatabasePair& pair, const QString& folder)
        : dbs(pair.connect())
        , identity(RelayLease::Identity::ofThisProcess(folder))
    {
        settings.boxes[2] = QStringLiteral("Cozinha");
    }

    std::unique_ptr<Databases> dbs;
    RelayLease::Identity identity;
    FakeSettings settings;
    RecordingOutputs outputs;
    LeaseNotices notices;
    FixedClock clock;
    LineList printerSettings;
    PrintDocument printBuffer;
    RelayContext ctx { *dbs, settings, outputs, notices, clock, printerSettings, printBuffer,
        RegionalSettings::brazilian(), QStringLiteral("BAR DO EXEMPLO") };
    RelayCycle cycle { ctx, identity, RelayLease::kDefaultSeconds };
};

class RelayCycleLeaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pair.insertAccount(Account { .id = 1, .mesa = QStringLiteral("12") });
        pair.insertWaiter(Waiter { .id = 1, .codigo = 1, .nome = QStringLiteral("ANA") });
    }
    void order(int id)
    {
        pair.insertQueueItem(QueueItem { .id = id,
            .mesa = QStringLiteral("000012"),
            .imp = QStringLiteral("1"),
            .codigo = QStringLiteral("K%1").arg(id),
            .nomep = QStringLiteral("Item %1").arg(id) });
    }
    int inSuite() { return static_cast<int>(pair.suiteRows(QStringLiteral("select ID from mesa")).size()); }
    int queued() { return static_cast<int>(pair.interfaceRows(QStringLiteral("select id from mesa")).size()); }
    void expireLease()
    {
        pair.execInterface(
            QStringLiteral("update RELAY_LEASE set EXPIRES = DATEADD(-1 SECOND TO CURRENT_TIMESTAMP)"));
    }

    testsupport::DatabasePair pair;
    testsupport::SettingsFolderGuard folderGuard { pair.folder() };
};

} // namespace

TEST_F(RelayCycleLeaseTest, ASecondCopyRunsNoPassSaysWhoAndTakesOverWhenTheFirstGoes)
{
    auto a = std::make_unique<Copy>(pair, QStringLiteral("/srv/bar-a"));
    Copy b(pair, QStringLiteral("/srv/bar-b"));
    order(1);
    ASSERT_TRUE(a->cycle.runReported());
    EXPECT_TRUE(a->cycle.relaying());
    EXPECT_EQ(inSuite(), 1);

    order(2);
    EXPECT_FALSE(b.cycle.runReported());
    EXPECT_FALSE(b.cycle.relaying());
    EXPECT_TRUE(b.outputs.sent.isEmpty());
    EXPECT_EQ(queued(), 1) << "the second copy took nothing from the queue";
    EXPECT_TRUE(b.notices.cycleErrors.isEmpty()) << "another copy relaying is no failure";
    EXPECT_EQ(b.notices.lease, QStringList { refusalNaming(a->identity) });
    EXPECT_TRUE(a->notices.lease.isEmpty()) << "a copy that holds has nothing to say";

    // Told once while it lasts.
    EXPECT_FALSE(b.cycle.runReported());
    EXPECT_EQ(b.notices.lease.size(), 1);

    ASSERT_TRUE(a->cycle.runReported());
    EXPECT_EQ(inSuite(), 2);
    EXPECT_EQ(a->outputs.sent.size(), 2);

    // The first copy ends: the second relays at its next cycle.
    const RelayLease::Identity firstCopy = a->identity;
    a.reset();
    order(3);
    ASSERT_TRUE(b.cycle.runReported());
    EXPECT_EQ(b.notices.lease, (QStringList { refusalNaming(firstCopy), QString() }));
    EXPECT_EQ(inSuite(), 3);
    EXPECT_EQ(b.outputs.sent.size(), 1);
    EXPECT_EQ(queued(), 0);
}

// A copy that takes the lease back after another copy relayed starts again
// from the journal: what it held in memory from before is stale. Here the
// first copy's ticket failed and waited for another try; the second copy
// printed it meanwhile; the first must not print it again.
TEST_F(RelayCycleLeaseTest, TakingTheLeaseBackStartsAgainFromTheJournal)
{
    Copy a(pair, QStringLiteral("/srv/bar-a"));
    Copy b(pair, QStringLiteral("/srv/bar-b"));
    order(1);
    a.outputs.failingPrinters.append(QStringLiteral("Cozinha"));
    a.cycle.runReported();
    ASSERT_EQ(a.cycle.problems().size(), 1);
    EXPECT_EQ(inSuite(), 1);

    expireLease(); // the first copy lost its connection for longer than the lease
    b.clock.moment = b.clock.moment.addSecs(60);
    ASSERT_TRUE(b.cycle.runReported());
    ASSERT_EQ(b.outputs.sent.size(), 1) << "the second copy finished the ticket";

    expireLease(); // and then the second copy went away in its turn
    a.outputs.failingPrinters.clear();
    a.clock.moment = a.clock.moment.addSecs(120);
    ASSERT_TRUE(a.cycle.runReported());
    EXPECT_TRUE(a.outputs.sent.isEmpty()) << "printed twice";
    EXPECT_TRUE(a.cycle.problems().isEmpty());
    EXPECT_EQ(inSuite(), 1);

    order(2);
    ASSERT_TRUE(a.cycle.runReported());
    EXPECT_EQ(a.outputs.sent.size(), 1);
    EXPECT_EQ(inSuite(), 2);
}
