// Relay benchmark: builds restaurants on the local Firebird server and runs
// relay cycles headless (every kitchen box writes port files), once with the
// plain walk (every account x waiter x slot) and once with the pruned walk.
//
//   relay-bench [cycles-per-case]     (default 3)
//
// For each case it prints the statements one cycle issues, the median wall
// time of a cycle, and the items relayed per second.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "config/LineList.h"
#include "db/Databases.h"
#include "output/OutputChannels.h"
#include "output/PortFile.h"
#include "output/PrintDocument.h"
#include "relay/Clock.h"
#include "relay/LiveSettings.h"
#include "relay/RelayContext.h"
#include "relay/RelayCycle.h"
#include "relay/RelayNotices.h"
#include "support/TestDatabases.h"

namespace {

struct PortSettings : LiveSettings {
    QString folder;
    QString destinationText(int box) const override
    {
        return box == 1 ? QStringLiteral("Nao Imprimir") : QStringLiteral("Informar Porta");
    }
    QString feedLinesText() const override { return QStringLiteral("7"); }
    QString portPath(int slot) const override { return folder + QStringLiteral("/imp%1.txt").arg(slot); }
};

struct PortOnly : OutputChannels {
    void showInViewer(const QString&) override { }
    void printToPort(const QString& path, const QStringList& lines) override { PrintToPort(path, lines); }
    void printToPrinter(const QString&, const PrintFont&, const QStringList&, const QStringList&) override { }
};

struct Quiet : RelayNotices {
    int failures = 0;
    QString lastError;
    void outputFailed(const OutputFailure&) override { ++failures; }
    void cycleFailed(const QString& message) override { lastError = message; }
};

struct Case {
    int accounts;
    int waiters;
    int pending;
};

struct Result {
    double statements = 0;
    double medianMs = 0;
    double itemsPerSecond = 0;
};

const char* kProducts[] = { "CHOPP 300ML", "PORÇÃO DE FRITAS", "FILÉ À PARMEGIANA", "PASTEL D'ANGOLA",
    "ÁGUA MINERAL", "SUCO DE AÇAÍ", "PUDIM DE LEITE", "CAIPIRINHA DE LIMÃO" };

Result runCase(const Case& c, WalkMode mode, int cycles)
{
    testsupport::DatabasePair pair;
    testsupport::SettingsFolderGuard guard(pair.folder());
    QDir(pair.folder()).mkdir(QStringLiteral("portas"));
    for (int i = 1; i <= c.accounts; ++i)
        pair.insertAccount(testsupport::Account {
            .id = i, .mesa = i % 10 == 0 ? QStringLiteral("C%1").arg(i) : QString::number(i) });
    for (int w = 1; w <= c.waiters; ++w)
        pair.insertWaiter(
            testsupport::Waiter { .id = w, .codigo = w, .nome = QStringLiteral("GARÇOM %1").arg(w) });

    auto dbs = pair.connect();
    PortSettings settings;
    settings.folder = pair.folder() + QStringLiteral("/portas");
    PortOnly outputs;
    Quiet notices;
    SystemClock clock;
    LineList printerSettings;
    PrintDocument printBuffer;
    RelayContext ctx { *dbs, settings, outputs, notices, clock, printerSettings, printBuffer,
        RegionalSettings::brazilian(), QStringLiteral("BAR DO BENCHMARK") };
    RelayCycle cycle(ctx);
    cycle.setWalkMode(mode);

    std::mt19937 rng(42);
    const int busyAccounts = std::min(c.accounts, 20);
    int nextId = 1;
    auto addPending = [&] {
        for (int i = 0; i < c.pending; ++i) {
            const int account = 1
                + static_cast<int>(rng() % static_cast<unsigned>(busyAccounts)) * (c.accounts / busyAccounts);
            const QString key = account % 10 == 0
                ? QStringLiteral("C%1").arg(account)
                : QStringLiteral("%1").arg(account, 6, 10, QLatin1Char('0'));
            pair.insertQueueItem(testsupport::QueueItem { .id = nextId++,
                .mesa = key,
                .imp = QString::number(1 + rng() % 5),
                .vend = 1 + static_cast<int>(rng() % static_cast<unsigned>(c.waiters)),
                .codigo = QString::number(100 + rng() % 50),
                .nomep = QString::fromUtf8(kProducts[rng() % std::size(kProducts)]),
                .texto = rng() % 3 ? QStringLiteral("** Sem complemento **")
                                   : QStringLiteral("sem cebola, bem passado"),
                .quant = 1 + static_cast<double>(rng() % 3),
                .valor = 12.5 });
        }
    };

    // One cycle to warm the connections and caches, then the measured ones.
    addPending();
    cycle.run();
    std::vector<double> ms;
    double statements = 0;
    for (int i = 0; i < cycles; ++i) {
        addPending();
        const quint64 before = dbs->Logon.statementCount() + dbs->LogonP.statementCount();
        QElapsedTimer timer;
        timer.start();
        cycle.run();
        ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        statements
            += static_cast<double>(dbs->Logon.statementCount() + dbs->LogonP.statementCount() - before);
    }
    std::sort(ms.begin(), ms.end());
    Result r;
    r.statements = statements / cycles;
    r.medianMs = ms[ms.size() / 2];
    r.itemsPerSecond = c.pending > 0 ? c.pending / (r.medianMs / 1000.0) : 0;
    if (!pair.interfaceRows(QStringLiteral("select id from mesa where COZINHA = '9'")).isEmpty())
        std::fprintf(stderr, "warning: items left in the queue\n");
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int cycles = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const Case cases[] = { { 20, 5, 0 }, { 20, 5, 10 }, { 20, 5, 200 }, { 100, 15, 0 }, { 100, 15, 10 },
        { 100, 15, 200 }, { 300, 30, 0 }, { 300, 30, 10 }, { 300, 30, 200 } };
    std::printf(
        "| T | W | P | plain stmts | plain ms | plain items/s | pruned stmts | pruned ms | pruned items/s "
        "| speed-up |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
    for (const Case& c : cases) {
        const Result plain = runCase(c, WalkMode::Plain, cycles);
        const Result pruned = runCase(c, WalkMode::Pruned, cycles);
        std::printf("| %d | %d | %d | %.0f | %.1f | %.0f | %.0f | %.1f | %.0f | %.1f× |\n", c.accounts,
            c.waiters, c.pending, plain.statements, plain.medianMs, plain.itemsPerSecond, pruned.statements,
            pruned.medianMs, pruned.itemsPerSecond, plain.medianMs / pruned.medianMs);
        std::fflush(stdout);
    }
    return 0;
}
