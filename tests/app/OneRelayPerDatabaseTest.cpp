// One relay per interface database: the state panel of a copy kept out, and
// two real programs on two settings folders whose databases are links to the
// same files, started by two users.

#include <map>
#include <memory>
#include <thread>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <gtest/gtest.h>

#include "app/AppTitle.h"
#include "app/MainWindow.h"
#include "db/Connection.h"
#include "support/TestDatabases.h"
#include "text/Windows1252.h"

using namespace std::chrono_literals;

namespace {

// A label's whole text: the panel cuts a long one to its width and keeps the
// whole of it in the tip.
std::string label(const TFormPalms& w, const char* name)
{
    const QLabel* found = w.findChild<QLabel*>(QString::fromLatin1(name));
    if (!found)
        return std::string("<no ") + name + ">";
    return (found->toolTip().isEmpty() ? found->text() : found->toolTip()).toStdString();
}

} // namespace

TEST(OneRelayPerDatabase, ThePanelSaysWhichCopyRelaysUntilThisOneDoes)
{
    AppTitle::set(QStringLiteral("Zelbor 20plus"));
    TFormPalms w;
    const QString refusal = QStringLiteral(
        "outra cópia do programa está enviando deste banco (usuário ana em caixa, pasta /srv/bar)");
    w.setRelayCycle([&] { w.relayLeaseChanged(refusal); });
    w.Timer2Timer();
    EXPECT_EQ(label(w, "RelayStateLabel"), (QStringLiteral("Envio parado: ") + refusal).toStdString());
    EXPECT_EQ(label(w, "RelayStateSince").rfind("Parado desde ", 0), 0u) << label(w, "RelayStateSince");

    // A cycle error shows over it while it lasts.
    w.setRelayCycle([&] { w.cycleFailed(QStringLiteral("banco fora do ar")); });
    w.Timer2Timer();
    EXPECT_EQ(label(w, "RelayStateLabel").rfind("Envio parado: Erro inesperado", 0), 0u)
        << label(w, "RelayStateLabel");
    w.setRelayCycle([] {});
    w.Timer2Timer();
    EXPECT_EQ(label(w, "RelayStateLabel"), (QStringLiteral("Envio parado: ") + refusal).toStdString());

    w.setRelayCycle([&] { w.relayLeaseChanged(QString()); });
    w.Timer2Timer();
    EXPECT_EQ(label(w, "RelayStateLabel"), "Envio funcionando");
}

namespace {

constexpr int kTables = 10;
constexpr int kWaiters = 2;

// Slot 1 feeds the kitchen monitor; nothing is printed.
QByteArray printerSettings()
{
    QStringList lines(19);
    lines[0] = QStringLiteral("Nao Imprimir");
    lines[1] = QStringLiteral("Monitor Cozinha");
    lines[2] = lines[3] = QStringLiteral("-1");
    lines[4] = lines[5] = lines[6] = QStringLiteral("Nao Imprimir");
    lines[7] = QStringLiteral("N");
    lines[13] = QStringLiteral("7");
    return Windows1252::encodeLines(lines);
}

class TwoProgramsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int t = 1; t <= kTables; ++t)
            pair.insertAccount(testsupport::Account { .id = t, .mesa = QString::number(t) });
        for (int w = 1; w <= kWaiters; ++w)
            pair.insertWaiter(
                testsupport::Waiter { .id = w, .codigo = w, .nome = QStringLiteral("G%1").arg(w) });
        pair.writeFile(QStringLiteral("ImpPalm.INI"), printerSettings());
        other.writeFile(QStringLiteral("ImpPalm.INI"), printerSettings());
        // The second folder's databases are the first folder's files.
        ASSERT_TRUE(QFile::link(pair.interfacePath(), other.file(QStringLiteral("KAVRPALMS.FDB"))));
        ASSERT_TRUE(QFile::link(pair.suitePath(), other.file(QStringLiteral("KAVRZELBOR20.FDB"))));
    }

    void TearDown() override
    {
        for (auto* program : { &first, &second })
            if (*program && (*program)->state() != QProcess::NotRunning) {
                (*program)->kill();
                (*program)->waitForFinished(5000);
            }
    }

    // Starts the program on a settings folder, as another user when uid is
    // not the test's own.
    std::unique_ptr<QProcess> start(const QString& folder, uid_t uid, gid_t gid)
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KAVRIN_DIR"), folder);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        if (uid != geteuid()) {
            env.insert(QStringLiteral("HOME"), folder);
            env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
            process->setChildProcessModifier([uid, gid] {
                if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)
                    _exit(127);
            });
        }
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QCoreApplication::applicationDirPath() + QStringLiteral("/../src/zelbor-tablet"), {});
        process->waitForStarted();
        return process;
    }

    // On a connection of its own, so that it may run on a thread of its own.
    void order()
    {
        const int n = ++ordered;
        testsupport::exec(tablets,
            QStringLiteral("insert into mesa (id, mesa, imp, COZINHA, vend, Codigo, Nomep, Texto, Quant, Valor) "
                           "values (%1, '%2', '1', '9', %3, 'K%4', 'P%4', '', 1, 2.5)")
                .arg(n)
                .arg(QStringLiteral("%1").arg(n % kTables + 1, 6, 10, QLatin1Char('0')))
                .arg(n % kWaiters + 1)
                .arg(n, 5, 10, QLatin1Char('0')));
    }

    // Orders for a while, as the tablets do, while the programs run.
    void orderFor(std::chrono::milliseconds span)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < span.count()) {
            order();
            std::this_thread::sleep_for(50ms);
        }
    }

    int scalar(const QString& sql, bool suite = false)
    {
        const auto rows = suite ? pair.suiteRows(sql) : pair.interfaceRows(sql);
        return rows.isEmpty() ? 0 : rows[0].first().toInt();
    }

    // The pid recorded by the lease, once it is held (0 when none is).
    qint64 leaseHolder()
    {
        try {
            const auto rows = pair.interfaceRows(
                QStringLiteral("select PID from RELAY_LEASE where EXPIRES > CURRENT_TIMESTAMP"));
            return rows.isEmpty() ? 0 : rows[0]["PID"].toLongLong();
        } catch (const std::exception&) {
            return 0; // the table is not there yet
        }
    }

    // The lease row as the test's failure messages show it.
    std::string leaseRow()
    {
        try {
            const auto rows = pair.interfaceRows(QStringLiteral(
                "select USER_NAME, HOST_NAME, PID, FOLDER, EXPIRES, CURRENT_TIMESTAMP as NOW from RELAY_LEASE"));
            if (rows.isEmpty())
                return "no lease row";
            QStringList parts;
            for (auto it = rows[0].begin(); it != rows[0].end(); ++it)
                parts.append(it.key() + QLatin1Char('=') + it.value().toString());
            return parts.join(QStringLiteral(", ")).toStdString();
        } catch (const std::exception& e) {
            return e.what();
        }
    }

    bool waitForHolder(qint64 pid, std::chrono::milliseconds span)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < span.count()) {
            if (leaseHolder() == pid)
                return true;
            std::this_thread::sleep_for(200ms);
        }
        return false;
    }

    testsupport::DatabasePair pair;
    testsupport::ServerFolder other;
    Connection tablets { QStringLiteral("127.0.0.1"), pair.interfacePath() };
    std::unique_ptr<QProcess> first;
    std::unique_ptr<QProcess> second;
    int ordered = 0;
};

} // namespace

// The second program runs as another user from another folder, so neither of
// the program's locks keeps it out: the lease in the database does. When the
// first is killed, the second takes over at once (same machine, process gone)
// and finishes what the first began.
TEST_F(TwoProgramsTest, EveryItemReachesTheSuiteOnceWhicheverProgramRelaysIt)
{
    // Two users of their own, not the test's: copies of the program that the
    // test's user runs elsewhere on the machine would keep one out by the
    // user's lock.
    if (geteuid() != 0)
        GTEST_SKIP() << "two programs need two users: run as root to start them as daemon and nobody";
    passwd* user = getpwnam("daemon");
    if (!user)
        GTEST_SKIP() << "no user daemon on this machine";
    const uid_t firstUid = user->pw_uid;
    const gid_t firstGid = user->pw_gid;
    user = getpwnam("nobody");
    if (!user)
        GTEST_SKIP() << "no user nobody on this machine";
    const uid_t secondUid = user->pw_uid;
    const gid_t secondGid = user->pw_gid;

    first = start(pair.folder(), firstUid, firstGid);
    ASSERT_TRUE(waitForHolder(first->processId(), 20s)) << "the first program never took the lease: " << leaseRow() << "; program state "
        << first->state() << ", exit code " << first->exitCode();
    second = start(other.path(), secondUid, secondGid);
    orderFor(10s);
    ASSERT_EQ(second->state(), QProcess::Running) << "the second program ended";
    EXPECT_GT(scalar(QStringLiteral("select count(*) from MON$ATTACHMENTS where MON$REMOTE_PID = %1")
                         .arg(second->processId())),
        0)
        << "the second program is not attached to the interface database";
    EXPECT_EQ(leaseHolder(), first->processId()) << "the second program took the lease while the first ran: " << leaseRow();
    const auto holder = pair.interfaceRows(QStringLiteral("select USER_NAME, FOLDER from RELAY_LEASE"));
    ASSERT_EQ(holder.size(), 1);
    EXPECT_EQ(holder[0]["USER_NAME"].toString(), QStringLiteral("daemon"));
    EXPECT_EQ(holder[0]["FOLDER"].toString(), pair.folder());

    // The first is killed in the middle of its work; the second takes over
    // well before the lease would expire.
    const qint64 secondPid = second->processId();
    first->kill();
    first->waitForFinished(5000);
    QElapsedTimer takeover;
    takeover.start();
    std::thread tablets([this] { orderFor(8s); });
    const bool tookOver = waitForHolder(secondPid, 15s);
    const qint64 took = takeover.elapsed();
    tablets.join();
    ASSERT_TRUE(tookOver) << "the second program never took over: " << leaseRow();
    EXPECT_LT(took, 10000) << "it waited for the lease to expire";

    // Everything left is relayed, then the second program is closed.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 60000
        && (scalar(QStringLiteral("select count(*) from mesa")) != 0
            || scalar(QStringLiteral("select count(*) from RELAY_TICKET where STATE = 0")) != 0))
        std::this_thread::sleep_for(500ms);
    second->terminate();
    EXPECT_TRUE(second->waitForFinished(10000));

    std::map<int, int> copied;
    for (const QVariantMap& row : pair.suiteRows(QStringLiteral("select CODIGO from mesa")))
        ++copied[row["CODIGO"].toString().mid(1).toInt()];
    std::map<int, int> monitored;
    for (const QVariantMap& row : pair.suiteRows(QStringLiteral("select PRODUTO from cozinha2")))
        ++monitored[row["PRODUTO"].toString().mid(1).toInt()];
    int doubled = 0, lost = 0;
    for (int n = 1; n <= ordered; ++n) {
        EXPECT_EQ(copied[n], 1) << "item " << n << " in the suite";
        EXPECT_EQ(monitored[n], 1) << "item " << n << " on the kitchen monitor";
        doubled += copied[n] > 1 || monitored[n] > 1;
        lost += copied[n] == 0 || monitored[n] == 0;
    }
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from mesa")), 0) << "queue rows left";
    std::printf("[ two      ] %d items ordered, %d doubled, %d lost; takeover after the kill in %lld ms\n",
        ordered, doubled, lost, static_cast<long long>(took));
}
