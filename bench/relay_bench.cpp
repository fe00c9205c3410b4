// Relay benchmark: builds restaurants on the local Firebird server, with the
// databases as a real site has them (forced writes on), and runs relay cycles
// headless (every kitchen box writes port files).
//
//   relay-bench [cycles-per-case] [--fast-writes] [--quick] [--window]
//
// --window measures only the window's responsiveness (item 4), cycles-per-case times.
//
// Prints, in this order:
// 1. the database floor on this machine: a round trip, an empty transaction,
//    a row written in a batch, a durable commit;
// 2. a busy-cycle table per restaurant size (T accounts, W waiters, P items
//    pending per cycle) for the walk with one read per cycle (grouped) and for
//    the pruned walk: statements per cycle, median cycle ms, the part of it
//    spent writing port files, the database time (cycle minus building and
//    writing tickets), the floor for the same work and their ratio;
// 3. the sustained load: the highest steady order rate the relay keeps up
//    with (the queue not growing), and the ticket latency p50/p95 at 50
//    items/s (from an order's insert to the end of the cycle that relayed it,
//    with the two-second pause between cycles);
// 4. how long the window would go without answering during a 300-item burst
//    to a raw CUPS queue (the largest gap between two event-loop turns while
//    the cycle runs), when the test print queue ZelborRaw exists.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "config/LineList.h"
#include "db/Batch.h"
#include "db/Databases.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "output/OutputChannels.h"
#include "output/PortFile.h"
#include "output/PrintDocument.h"
#include "output/print/PrinterChannel.h"
#include "output/print/RunAside.h"
#include "relay/Clock.h"
#include "relay/KitchenTicket.h"
#include "relay/LiveSettings.h"
#include "relay/RelayContext.h"
#include "relay/RelayCycle.h"
#include "relay/RelayNotices.h"
#include "support/RawPrinter.h"
#include "support/TestDatabases.h"

namespace {

using Clk = std::chrono::steady_clock;

SuiteReplica::Writes g_writes = SuiteReplica::Writes::Durable;

struct PortSettings : LiveSettings {
    QString folder;
    QString printer; // every kitchen box prints here when set
    QString destinationText(int box) const override
    {
        if (box == 1)
            return QStringLiteral("Nao Imprimir");
        return printer.isEmpty() ? QStringLiteral("Informar Porta") : printer;
    }
    QString feedLinesText() const override { return QStringLiteral("7"); }
    QString portPath(int slot) const override { return folder + QStringLiteral("/imp%1.txt").arg(slot); }
};

// Port files written for real, timed; printers through the real channel.
struct TimedOutputs : OutputChannels {
    double portMs = 0;
    int tickets = 0;
    void showInViewer(const QString&) override { }
    void printToPort(const QString& path, const QStringList& lines) override
    {
        QElapsedTimer t;
        t.start();
        PrintToPort(path, lines);
        portMs += static_cast<double>(t.nsecsElapsed()) / 1e6;
        ++tickets;
    }
    void printToPrinter(const QString& name, const PrintFont& font, const QStringList& preamble,
        const QStringList& lines) override
    {
        PrintToPrinter(name, font, preamble, lines);
        ++tickets;
    }
    PrintedJob printJob(const QString& name, const PrintFont& font, const QStringList& preamble,
        const QStringList& lines, const QString& title) override
    {
        ++tickets;
        // As the window's channels do: the job goes out on a thread of its
        // own while the event loop turns.
        return RunAside([=] { return PrintToPrinter(name, font, preamble, lines, title); },
            OutputDeadlines::kPrintSystem, pump, "O sistema de impressão não respondeu.");
    }
    std::function<void()> pump; // set in the window case
};

struct Quiet : RelayNotices {
    int failures = 0;
    QString lastError;
    void outputFailed(const OutputFailure&) override { ++failures; }
    void cycleFailed(const QString& message) override { lastError = message; }
};

const char* kProducts[] = { "CHOPP 300ML", "PORÇÃO DE FRITAS", "FILÉ À PARMEGIANA", "PASTEL D'ANGOLA",
    "ÁGUA MINERAL", "SUCO DE AÇAÍ", "PUDIM DE LEITE", "CAIPIRINHA DE LIMÃO" };

// A restaurant of T accounts and W waiters on fresh databases, with a relay.
struct Restaurant {
    testsupport::DatabasePair pair { testsupport::DatabasePair::Create::Both, g_writes };
    testsupport::SettingsFolderGuard guard { pair.folder() };
    std::unique_ptr<Databases> dbs;
    PortSettings settings;
    TimedOutputs outputs;
    Quiet notices;
    SystemClock clock;
    LineList printerSettings;
    PrintDocument printBuffer;
    std::unique_ptr<RelayContext> ctx;
    std::unique_ptr<RelayCycle> cycle;
    int accounts;
    std::mt19937 rng { 42 };
    int nextId = 1;

    Restaurant(int t, int w, WalkMode mode)
        : accounts(t)
    {
        QDir(pair.folder()).mkdir(QStringLiteral("portas"));
        for (int i = 1; i <= t; ++i)
            pair.insertAccount(testsupport::Account {
                .id = i, .mesa = i % 10 == 0 ? QStringLiteral("C%1").arg(i) : QString::number(i) });
        for (int k = 1; k <= w; ++k)
            pair.insertWaiter(
                testsupport::Waiter { .id = k, .codigo = k, .nome = QStringLiteral("GARÇOM %1").arg(k) });
        dbs = pair.connect();
        settings.folder = pair.folder() + QStringLiteral("/portas");
        ctx = std::make_unique<RelayContext>(
            RelayContext { *dbs, settings, outputs, notices, clock, printerSettings, printBuffer,
                RegionalSettings::brazilian(), QStringLiteral("BAR DO BENCHMARK") });
        cycle = std::make_unique<RelayCycle>(*ctx);
        cycle->setWalkMode(mode);
    }

    // The statements of n orders of the busiest 20 accounts, as the tablets
    // write them.
    QStringList orders(int n, int waiters)
    {
        QStringList out;
        const int busy = std::min(accounts, 20);
        for (int i = 0; i < n; ++i) {
            const int account = 1 + static_cast<int>(rng() % static_cast<unsigned>(busy)) * (accounts / busy);
            const QString key = account % 10 == 0
                ? QStringLiteral("C%1").arg(account)
                : QStringLiteral("%1").arg(account, 6, 10, QLatin1Char('0'));
            const int id = nextId++;
            out.append(
                QStringLiteral("insert into mesa (id, mesa, imp, COZINHA, vend, Codigo, Nomep, Texto, "
                               "Quant, Valor) values (%1, '%2', '%3', '9', %4, 'B%1', '%5', '%6', %7, 12.5)")
                    .arg(id)
                    .arg(key)
                    .arg(1 + rng() % 5)
                    .arg(1 + static_cast<int>(rng() % static_cast<unsigned>(waiters)))
                    .arg(QString::fromUtf8(kProducts[rng() % std::size(kProducts)]).replace('\'', "''"))
                    .arg(rng() % 3 ? QStringLiteral("** Sem complemento **")
                                   : QStringLiteral("sem cebola, bem passado"))
                    .arg(1 + rng() % 3));
        }
        return out;
    }

    quint64 statements() const { return dbs->Logon.statementCount() + dbs->LogonP.statementCount(); }
};

// Runs statements in one transaction of their own connection, in blocks.
// Runs statements as the tablets would: a block of them per transaction.
void insertAll(Connection& connection, const QStringList& statements)
{
    const Batch batch(statements);
    Query q(connection, QStringLiteral("bench"));
    for (int b = 0; b < batch.blockCount(); ++b) {
        Transaction tx(connection, Transaction::Mode::ReadWrite, 10);
        batch.run(b, q, tx);
        tx.commit();
    }
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

// The database floor, each in ms.
struct Floor {
    double roundTrip = 0;
    double emptyTransaction = 0;
    double batchedRow = 0;
    double durableCommit = 0;
    double durableRow = 0; // a row of an item written in a batch of 200, its share of the commit included

    // The least a busy cycle of P items and S sends to printers or port
    // paths must cost the databases: reading the accounts, the waiters and
    // the queue and drawing the ids (four round trips), writing every item
    // three times (journal, suite copy, mark) in three durable transactions,
    // and one durable record of each send (a round trip and a commit), since
    // a port path cannot be asked afterwards whether a ticket reached it.
    double forWork(int items, int sends) const
    {
        return 4 * roundTrip + 3 * (durableCommit + items * durableRow) + sends * (roundTrip + durableCommit);
    }
};

Floor measureFloor()
{
    testsupport::DatabasePair pair(testsupport::DatabasePair::Create::Both, g_writes);
    pair.execInterface(QStringLiteral("create table FLOOR_ROWS (A integer, B varchar(100))"));
    // Shaped like the suite's item rows, with a primary key.
    pair.execInterface(
        QStringLiteral("create table FLOOR_ITEMS (ID integer not null primary key, CODIGO "
                       "varchar(30), VALOR double precision, QUANT double precision, MESA varchar(10), "
                       "TEXTO varchar(39), NOMEP varchar(120), VEND integer)"));
    Connection& c = pair.interfaceConnection();
    Floor f;
    const int n = 200;
    {
        Transaction tx(c, Transaction::Mode::ReadOnly);
        Query q(c, QStringLiteral("floor"));
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < n; ++i) {
            q.setSql({ QStringLiteral("select 1 from rdb$database") });
            q.open(tx);
        }
        f.roundTrip = static_cast<double>(t.nsecsElapsed()) / 1e6 / n;
    }
    {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < n; ++i) {
            Transaction tx(c, Transaction::Mode::ReadWrite);
            tx.commit();
        }
        f.emptyTransaction = static_cast<double>(t.nsecsElapsed()) / 1e6 / n;
    }
    {
        QStringList rows;
        for (int i = 0; i < 2000; ++i)
            rows.append(
                QStringLiteral("insert into FLOOR_ROWS values (%1, 'sem cebola, bem passado %1')").arg(i));
        Transaction tx(c, Transaction::Mode::ReadWrite);
        Query q(c, QStringLiteral("floor"));
        QElapsedTimer t;
        t.start();
        const Batch batch(rows);
        for (int b = 0; b < batch.blockCount(); ++b)
            batch.run(b, q, tx);
        f.batchedRow = static_cast<double>(t.nsecsElapsed()) / 1e6 / rows.size();
        tx.commit();
    }
    {
        Query q(c, QStringLiteral("floor"));
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < 50; ++i) {
            Transaction tx(c, Transaction::Mode::ReadWrite);
            q.setSql({ QStringLiteral("insert into FLOOR_ROWS values (1, 'x')") });
            q.execute(tx);
            tx.commit();
        }
        f.durableCommit = static_cast<double>(t.nsecsElapsed()) / 1e6 / 50 - f.roundTrip;
    }
    {
        // Ten durable transactions of 200 item rows each, sent in blocks.
        Query q(c, QStringLiteral("floor"));
        int id = 0;
        QElapsedTimer t;
        t.start();
        for (int round = 0; round < 10; ++round) {
            Transaction tx(c, Transaction::Mode::ReadWrite);
            QStringList rows;
            for (int i = 0; i < 200; ++i, ++id)
                rows.append(QStringLiteral("insert into FLOOR_ITEMS values (%1, '101', 12.5, 2, '000012', "
                                           "'sem cebola, bem passado', 'FILÉ À PARMEGIANA', 3)")
                                .arg(id));
            const Batch batch(rows);
            for (int b = 0; b < batch.blockCount(); ++b)
                batch.run(b, q, tx);
            tx.commit();
        }
        f.durableRow = (static_cast<double>(t.nsecsElapsed()) / 1e6 / 10 - f.durableCommit) / 200;
    }
    return f;
}

struct Busy {
    double statements = 0;
    double ms = 0;
    double portMs = 0;
    double buildMs = 0;
    int tickets = 0;
};

// Building P items' tickets alone, in ms (the relay's own work on documents).
double buildCost(int items, int tickets)
{
    KitchenTicketInput in;
    in.tableKey = QStringLiteral("000012");
    in.waiterName = QStringLiteral("GARÇOM 1");
    in.establishmentName = QStringLiteral("BAR DO BENCHMARK");
    in.feedLinesText = QStringLiteral("7");
    in.now = QDateTime::currentDateTime();
    const int perTicket = tickets > 0 ? std::max(1, items / tickets) : 0;
    for (int i = 0; i < perTicket; ++i)
        in.items.append(TicketItem { 2, QStringLiteral("101"), QStringLiteral("CHOPP 300ML"),
            QStringLiteral("sem cebola, bem passado") });
    QElapsedTimer t;
    t.start();
    for (int k = 0; k < tickets; ++k)
        BuildKitchenTicket(in, RegionalSettings::brazilian());
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

Busy runBusy(int t, int w, int p, WalkMode mode, int cycles)
{
    Restaurant r(t, w, mode);
    Connection feeder(QStringLiteral("127.0.0.1"), r.pair.interfacePath());
    insertAll(feeder, r.orders(p, w));
    r.cycle->run(); // warms connections and caches, creates the journal
    std::vector<double> ms, port, stmts;
    std::vector<int> tickets;
    for (int i = 0; i < cycles; ++i) {
        if (p > 0)
            insertAll(feeder, r.orders(p, w));
        r.outputs.portMs = 0;
        r.outputs.tickets = 0;
        const quint64 before = r.statements();
        QElapsedTimer timer;
        timer.start();
        r.cycle->run();
        ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        port.push_back(r.outputs.portMs);
        stmts.push_back(static_cast<double>(r.statements() - before));
        tickets.push_back(r.outputs.tickets);
    }
    if (!r.pair.interfaceRows(QStringLiteral("select id from mesa")).isEmpty())
        std::fprintf(stderr, "warning: items left in the queue\n");
    Busy b;
    b.ms = median(ms);
    b.portMs = median(port);
    b.statements = median(stmts);
    b.tickets = tickets.empty() ? 0 : tickets.back();
    b.buildMs = buildCost(p, b.tickets);
    return b;
}

// Orders at a steady rate from a thread of their own while the relay runs its
// cycles with the two-second pause between them; latencies from insert to the
// end of the cycle that relayed the order.
struct Sustained {
    bool keptUp = false;
    double p50 = 0;
    double p95 = 0;
    double cycleMs = 0;
};

Sustained runSustained(int rate, int seconds)
{
    Restaurant r(20, 5, WalkMode::Grouped);
    std::mutex lock;
    std::map<int, Clk::time_point> inserted;
    std::atomic<bool> running { true };
    std::thread feeder([&] {
        Connection c(QStringLiteral("127.0.0.1"), r.pair.interfacePath());
        std::mt19937 rng(7);
        const auto start = Clk::now();
        long long sent = 0;
        while (running) {
            const double elapsed = std::chrono::duration<double>(Clk::now() - start).count();
            const long long due = static_cast<long long>(elapsed * rate);
            if (due > sent) {
                QStringList batch;
                std::vector<int> ids;
                std::lock_guard guard(lock);
                for (long long k = sent; k < due; ++k) {
                    const int id = static_cast<int>(k + 1);
                    ids.push_back(id);
                    batch.append(
                        QStringLiteral("insert into mesa (id, mesa, imp, COZINHA, vend, Codigo, Nomep, "
                                       "Texto, Quant, Valor) values (%1, '%2', '%3', '9', %4, 'B%1', "
                                       "'CHOPP', '', 1, 9.5)")
                            .arg(id)
                            .arg(1 + rng() % 19, 6, 10, QLatin1Char('0'))
                            .arg(1 + rng() % 5)
                            .arg(1 + rng() % 5));
                }
                insertAll(c, batch);
                const auto now = Clk::now();
                for (int id : ids)
                    inserted[id] = now;
                sent = due;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });

    std::vector<double> latencies;
    std::vector<int> backlog;
    std::vector<double> cycleMs;
    int seen = 0;
    const auto end = Clk::now() + std::chrono::seconds(seconds);
    while (Clk::now() < end) {
        backlog.push_back(static_cast<int>(
            r.pair.interfaceRows(QStringLiteral("select count(*) as N from mesa"))[0]["N"].toInt()));
        QElapsedTimer t;
        t.start();
        r.cycle->run();
        cycleMs.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        const auto done = Clk::now();
        for (const QVariantMap& row :
            r.pair.suiteRows(QStringLiteral("select CODIGO from mesa where ID > %1").arg(seen))) {
            const int id = row["CODIGO"].toString().mid(1).toInt();
            std::lock_guard guard(lock);
            const auto it = inserted.find(id);
            if (it != inserted.end())
                latencies.push_back(std::chrono::duration<double, std::milli>(done - it->second).count());
        }
        seen = r.pair.suiteRows(QStringLiteral("select max(ID) as M from mesa"))[0]["M"].toInt();
        std::this_thread::sleep_for(std::chrono::seconds(2));
    }
    running = false;
    feeder.join();

    Sustained s;
    // Kept up: the queue at the start of the cycles in the second half is no
    // longer than in the first half (what arrives in one pause and cycle).
    const size_t half = backlog.size() / 2;
    const double first
        = half ? *std::max_element(backlog.begin(), backlog.begin() + static_cast<long>(half)) : 0;
    const double second = *std::max_element(backlog.begin() + static_cast<long>(half), backlog.end());
    s.keptUp = second <= first * 1.2 + rate * 0.5;
    s.p50 = percentile(latencies, 0.5);
    s.p95 = percentile(latencies, 0.95);
    s.cycleMs = median(cycleMs);
    return s;
}

// The largest gap between two turns of the event loop while one cycle relays
// a burst of 300 items to a raw CUPS queue, with the relay yielding between
// its steps as the window's relay does.
double windowGap()
{
    if (!testsupport::queueExists(testsupport::kRawQueue))
        return -1;
    testsupport::RawPrinterListener printer;
    Restaurant r(20, 5, WalkMode::Grouped);
    r.settings.printer = testsupport::kRawQueue;
    r.outputs.pump = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); };
    std::vector<double> steps;
    QElapsedTimer step;
    step.start();
    r.ctx->pause = [&] {
        steps.push_back(static_cast<double>(step.nsecsElapsed()) / 1e6);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        step.restart();
    };
    Connection feeder(QStringLiteral("127.0.0.1"), r.pair.interfacePath());
    r.cycle->run();
    insertAll(feeder, r.orders(300, 5));
    QElapsedTimer sinceLast;
    sinceLast.start();
    double worst = 0;
    QTimer ping;
    ping.setInterval(5);
    QObject::connect(&ping, &QTimer::timeout, [&] {
        worst = std::max(worst, static_cast<double>(sinceLast.nsecsElapsed()) / 1e6);
        sinceLast.restart();
    });
    ping.start();
    QCoreApplication::processEvents();
    sinceLast.restart();
    steps.clear();
    step.restart();
    r.cycle->run();
    worst = std::max(worst, static_cast<double>(sinceLast.nsecsElapsed()) / 1e6);
    ping.stop();
    if (qEnvironmentVariableIsSet("STEPS")) {
        QStringList out;
        for (double v : steps)
            out.append(QString::number(v, 'f', 0));
        std::printf("steps: %s; after the last: %.0f\n", qPrintable(out.join(QLatin1Char(' '))),
            static_cast<double>(step.nsecsElapsed()) / 1e6);
    }
    testsupport::waitForIdleQueue(testsupport::kRawQueue, std::chrono::seconds(60));
    while (printer.nextJob(std::chrono::milliseconds(200))) { }
    return worst;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int cycles = 3;
    bool quick = false;
    bool windowOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--window") == 0)
            windowOnly = true;
        else if (std::strcmp(argv[i], "--fast-writes") == 0)
            g_writes = SuiteReplica::Writes::Fast;
        else if (std::strcmp(argv[i], "--quick") == 0)
            quick = true;
        else
            cycles = std::max(1, std::atoi(argv[i]));
    }
    std::printf(
        "Databases with forced writes %s.\n\n", g_writes == SuiteReplica::Writes::Durable ? "on" : "off");
    if (windowOnly) {
        for (int i = 0; i < cycles; ++i)
            std::printf(
                "Window: longest time without answering during a 300-item burst: %.0f ms.\n", windowGap());
        return 0;
    }

    const Floor f = measureFloor();
    std::printf(
        "Database floor: round trip %.3f ms, empty transaction %.3f ms, row written in a batch %.4f ms, "
        "durable commit %.3f ms, item row written durably in a batch of 200 %.4f ms.\n\n",
        f.roundTrip, f.emptyTransaction, f.batchedRow, f.durableCommit, f.durableRow);
    std::fflush(stdout);

    struct Case {
        int t, w, p;
    };
    const std::vector<Case> cases = quick
        ? std::vector<Case> { { 20, 5, 200 }, { 300, 30, 0 } }
        : std::vector<Case> { { 20, 5, 0 }, { 20, 5, 10 }, { 20, 5, 200 }, { 100, 15, 0 }, { 100, 15, 10 },
              { 100, 15, 200 }, { 300, 30, 0 }, { 300, 30, 10 }, { 300, 30, 200 } };
    std::printf(
        "| T | W | P | stmts | port sends | cycle ms | port files ms | database ms | floor ms | database / floor | "
        "items/s | pruned stmts | pruned ms |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (const Case& c : cases) {
        const Busy g = runBusy(c.t, c.w, c.p, WalkMode::Grouped, cycles);
        const Busy pr = runBusy(c.t, c.w, c.p, WalkMode::Pruned, cycles);
        const double db = g.ms - g.portMs - g.buildMs;
        const double floor = c.p > 0 ? f.forWork(c.p, g.tickets) : 4 * f.roundTrip;
        std::printf("| %d | %d | %d | %.0f | %d | %.1f | %.1f | %.1f | %.1f | %.1f× | %.0f | %.0f | %.1f |\n",
            c.t, c.w, c.p, g.statements, g.tickets, g.ms, g.portMs, db, floor, db / floor,
            c.p > 0 ? c.p / (g.ms / 1000.0) : 0.0, pr.statements, pr.ms);
        std::fflush(stdout);
    }

    std::printf("\nSustained load (20 accounts, 5 waiters, two-second pause between cycles):\n");
    std::printf(
        "| items/s | kept up | cycle ms | latency p50 ms | latency p95 ms |\n|---|---|---|---|---|\n");
    int best = 0;
    for (int rate : { 50, 200, 500, 1000, 2000 }) {
        const Sustained s = runSustained(rate, quick ? 12 : 20);
        std::printf(
            "| %d | %s | %.0f | %.0f | %.0f |\n", rate, s.keptUp ? "yes" : "no", s.cycleMs, s.p50, s.p95);
        std::fflush(stdout);
        if (!s.keptUp)
            break;
        best = rate;
    }
    std::printf("Highest steady rate kept up with: %d items/s.\n", best);

    const double gap = windowGap();
    if (gap < 0)
        std::printf("\nWindow responsiveness: the raw test queue %s is missing; skipped.\n",
            qPrintable(testsupport::kRawQueue));
    else
        std::printf(
            "\nWindow responsiveness: longest time without answering during a 300-item burst to a raw "
            "CUPS queue: %.0f ms.\n",
            gap);
    return 0;
}
