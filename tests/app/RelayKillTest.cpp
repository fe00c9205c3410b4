// Kills the real program with SIGKILL at many instants of busy relay cycles,
// against the real server and a raw CUPS queue whose printer is a socket the
// test listens on, restarts it each time, and counts at the end what every
// ordered item became: exactly one suite row, one kitchen monitor row (monitor
// slot) or one printed ticket line (printer slot), and nothing left behind.
//
// RELAY_KILLS sets the number of kills (30 when unset).

#include <atomic>
#include <map>
#include <random>
#include <thread>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "db/Connection.h"
#include "db/Query.h"
#include "support/RawPrinter.h"
#include "support/TestDatabases.h"
#include "text/Windows1252.h"

using namespace std::chrono_literals;

namespace {

constexpr int kTables = 30;
constexpr int kWaiters = 3;

QByteArray printerSettings()
{
    // Bill: nothing; slot 1: the raw queue; slot 2: the kitchen monitor;
    // no feed lines.
    QStringList lines(19);
    lines[0] = QStringLiteral("Nao Imprimir");
    lines[1] = testsupport::kRawQueue;
    lines[2] = lines[3] = QStringLiteral("-1");
    lines[4] = QStringLiteral("Monitor Cozinha");
    lines[5] = lines[6] = QStringLiteral("Nao Imprimir");
    lines[7] = QStringLiteral("N");
    lines[13] = QStringLiteral("7");
    return Windows1252::encodeLines(lines);
}

// Inserts orders into the tablet queue from a thread of its own, as the
// tablets do, numbering them 1, 2, 3...
class Tablets {
public:
    Tablets(const QString& interfacePath)
        : m_connection(QStringLiteral("127.0.0.1"), interfacePath)
        , m_query(m_connection, QStringLiteral("tablet"))
    {
    }
    ~Tablets() { stop(); }

    void start(int perSecond)
    {
        m_running = true;
        m_thread = std::thread([this, perSecond] {
            while (m_running) {
                order();
                std::this_thread::sleep_for(std::chrono::milliseconds(1000 / perSecond));
            }
        });
    }
    void stop()
    {
        m_running = false;
        if (m_thread.joinable())
            m_thread.join();
    }
    int ordered() const { return m_count; }

private:
    void order()
    {
        const int n = m_count + 1;
        const int slot = n % 2 == 0 ? 2 : 1;
        m_query.setSql(
            { QStringLiteral("insert into mesa (id, mesa, imp, COZINHA, vend, Codigo, Nomep, Texto, "
                             "Quant, Valor) values (%1, '%2', '%3', '9', %4, 'K%5', 'P%5', '', 1, 2.5)")
                    .arg(n)
                    .arg(QStringLiteral("%1").arg(n % kTables + 1, 6, 10, QLatin1Char('0')))
                    .arg(slot)
                    .arg((n / 2) % kWaiters + 1)
                    .arg(n, 5, 10, QLatin1Char('0')) });
        try {
            m_query.execute();
            m_count = n;
        } catch (const std::exception&) {
            // The server was busy; the next order tries again with the same number.
        }
    }

    Connection m_connection;
    Query m_query;
    std::thread m_thread;
    std::atomic<bool> m_running { false };
    std::atomic<int> m_count { 0 };
};

class RelayKillTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int t = 1; t <= kTables; ++t)
            pair.insertAccount(testsupport::Account { .id = t, .mesa = QString::number(t) });
        for (int w = 1; w <= kWaiters; ++w)
            pair.insertWaiter(
                testsupport::Waiter { .id = w, .codigo = w, .nome = QStringLiteral("G%1").arg(w) });
        pair.writeFile(QStringLiteral("ImpPalm.INI"), printerSettings());
        testsupport::resetTestQueues();
    }

    std::unique_ptr<QProcess> startProgram()
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KAVRIN_DIR"), pair.folder());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QCoreApplication::applicationDirPath() + QStringLiteral("/../src/zelbor-tablet"), {});
        process->waitForStarted();
        return process;
    }

    int scalar(const QString& sql, bool suite)
    {
        const auto rows = suite ? pair.suiteRows(sql) : pair.interfaceRows(sql);
        return rows.isEmpty() ? 0 : rows[0].first().toInt();
    }

    testsupport::DatabasePair pair;
};

} // namespace

TEST_F(RelayKillTest, EveryItemOnceWhereverTheProgramIsKilled)
{
    testsupport::RawPrinterListener printer;
    ASSERT_TRUE(printer.listening());
    const int kills
        = qEnvironmentVariableIsSet("RELAY_KILLS") ? qEnvironmentVariableIntValue("RELAY_KILLS") : 30;

    Tablets tablets(pair.interfacePath());
    tablets.start(100);
    std::mt19937 random(20261212);
    // The relay starts four seconds after the program; its first cycle then
    // has the orders of the whole pause to relay, and the next ones two
    // seconds' worth each. Kills fall anywhere in the first cycles.
    std::uniform_int_distribution<int> killAt(3800, 7000);
    int unfinished = 0;
    std::uniform_int_distribution<int> afterStart(0, 120);
    for (int k = 0; k < kills; ++k) {
        auto program = startProgram();
        QElapsedTimer timer;
        timer.start();
        if (k % 2 == 0) {
            // At a random instant of the first cycles.
            const int wait = killAt(random);
            while (timer.elapsed() < wait && program->state() == QProcess::Running)
                program->waitForFinished(50);
        } else {
            // Inside a cycle's work: as soon as the journal shows tickets on
            // their way, after a random few milliseconds.
            while (timer.elapsed() < 9000 && program->state() == QProcess::Running
                && scalar(QStringLiteral("select count(*) from RELAY_TICKET where STATE = 0"), false) == 0)
                program->waitForFinished(5);
            program->waitForFinished(afterStart(random));
        }
        ASSERT_EQ(program->state(), QProcess::Running) << "the program ended by itself at kill " << k;
        program->kill();
        program->waitForFinished(5000);
        // Open journal entries: the kill fell inside a cycle's work.
        unfinished += scalar(QStringLiteral("select count(*) from RELAY_TICKET where STATE = 0"), false) > 0;
    }
    tablets.stop();
    const int ordered = tablets.ordered();

    // A last run relays what is left; then it is closed the usual way.
    auto program = startProgram();
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 90000) {
        program->waitForFinished(500);
        if (scalar(QStringLiteral("select count(*) from mesa"), false) == 0
            && scalar(QStringLiteral("select count(*) from RELAY_TICKET where STATE = 0"), false) == 0)
            break;
    }
    program->terminate();
    EXPECT_TRUE(program->waitForFinished(10000));
    EXPECT_TRUE(testsupport::waitForIdleQueue(testsupport::kRawQueue, 60s));

    std::map<int, int> printed;
    const QRegularExpression code(QStringLiteral("K(\\d{5})"));
    int jobs = 0;
    while (const auto job = printer.nextJob(2s)) {
        ++jobs;
        auto it = code.globalMatch(QString::fromLatin1(*job));
        while (it.hasNext())
            ++printed[it.next().captured(1).toInt()];
    }
    std::map<int, int> copied;
    for (const QVariantMap& row : pair.suiteRows(QStringLiteral("select CODIGO from mesa")))
        ++copied[row["CODIGO"].toString().mid(1).toInt()];
    std::map<int, int> monitored;
    for (const QVariantMap& row : pair.suiteRows(QStringLiteral("select PRODUTO from cozinha2")))
        ++monitored[row["PRODUTO"].toString().mid(1).toInt()];

    int lost = 0, doubled = 0;
    for (int n = 1; n <= ordered; ++n) {
        const bool printerSlot = n % 2 != 0;
        const int suiteRows = copied[n];
        const int kitchen = printerSlot ? printed[n] : monitored[n];
        const int other = printerSlot ? monitored[n] : printed[n];
        lost += suiteRows == 0 || kitchen == 0;
        doubled += suiteRows > 1 || kitchen > 1;
        EXPECT_EQ(suiteRows, 1) << "item " << n << " in the suite";
        EXPECT_EQ(kitchen, 1) << "item " << n << (printerSlot ? " printed" : " on the monitor");
        EXPECT_EQ(other, 0) << "item " << n << " on the wrong destination";
    }
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from mesa"), false), 0) << "queue rows left";
    std::printf("[ kills    ] %d kills, %d inside a cycle's work; %d items ordered, %d tickets printed; "
                "%d lost, %d doubled\n",
        kills, unfinished, ordered, jobs, lost, doubled);
}
