/*
 * Checks that the pruned and grouped walk modes relay exactly what the plain walk relays. Two
 * identical restaurants are built from the same seed, each is run for two cycles, and everything
 * observable is compared as text. Restaurant wraps the relay rig with one walk mode and kitchen
 * boxes whose output can be read back. It renders sent outputs, port files and table rows as
 * strings, so each comparison is a plain string equality. fill must be given the same seed on both
 * restaurants before any run, because the generator's sequence decides every row. A second test
 * bounds the number of statements a cycle with nothing pending costs.
 */
#include <random>

#include <QDir>
#include <QFile>

#include "RelayFixture.h"

#include <gtest/gtest.h>

using testsupport::Account;
using testsupport::QueueItem;
using testsupport::Waiter;

namespace {

// One restaurant on fresh databases, relayed by one walk mode. Every kitchen
// box sends somewhere observable: port files, the monitor table, a printer.
struct Restaurant : RelayRig {
    explicit Restaurant(WalkMode mode)
    {
        // The walk mode is the only thing that differs between two rigs built for comparison.
        cycle.setWalkMode(mode);
        // The port files are written under portas, so the folder has to exist before the first
        // cycle.
        QDir(pair.folder()).mkdir(QStringLiteral("portas"));
        settings.boxes[1] = QStringLiteral("Caixa");
        // Boxes 2 and 5 carry the same name, so two boxes take that route.
        settings.boxes[2] = QStringLiteral("Informar Porta");
        settings.boxes[3] = QStringLiteral("Monitor Cozinha");
        settings.boxes[4] = QStringLiteral("Bar");
        settings.boxes[5] = QStringLiteral("Informar Porta");
        // Slots 0 to 4 get imp0.txt to imp4.txt. portFiles reads back exactly these five.
        for (int slot = 0; slot < 5; ++slot)
            settings.ports[slot] = pair.folder() + QStringLiteral("/portas/imp%1.txt").arg(slot);
    }

    void run()
    {
        testsupport::SettingsFolderGuard guard(pair.folder());
        // An ASSERT inside a void helper ends only this helper, not the calling test. The failure
        // message joins every cycle error collected in notices.
        ASSERT_TRUE(cycle.runReported()) << notices.cycleErrors.join(QLatin1Char('\n')).toStdString();
    }

    QString dump(Connection& connection, const QString& sql)
    {
        QStringList out;
        // QVariantMap iterates its keys in sorted order, so the field order does not depend on the
        // query. A row {ID:1, MESA:A12} becomes "ID=1|MESA=A12", with one row per line.
        for (const QVariantMap& row : testsupport::rows(connection, sql)) {
            QStringList fields;
            for (auto it = row.begin(); it != row.end(); ++it)
                fields.append(it.key() + QLatin1Char('=') + it.value().toString());
            out.append(fields.join(QLatin1Char('|')));
        }
        return out.join(QLatin1Char('\n'));
    }

    QString portFiles()
    {
        QString all;
        for (int slot = 0; slot < 5; ++slot) {
            QFile f(settings.ports[slot]);
            all += QStringLiteral("[%1]").arg(slot);
            // A file that cannot be opened adds only its tag, as "[3]", so a missing file and an
            // empty file read alike. Hex keeps the binary bytes comparable as text.
            if (f.open(QIODevice::ReadOnly))
                all += QString::fromLatin1(f.readAll().toHex());
        }
        return all;
    }

    QString sent()
    {
        QStringList out;
        // The two restaurants live in different folders, so the folder is replaced by <folder>;
        // otherwise no file target could ever match. Entries are separated by a line holding "--".
        for (const auto& s : outputs.sent)
            out.append(s.channel + QLatin1Char(' ')
                + QString(s.target).replace(pair.folder(), QStringLiteral("<folder>")) + QLatin1Char(' ')
                + s.preamble.join(QLatin1Char('/')) + QLatin1Char('\n') + s.lines.join(QLatin1Char('\n')));
        return out.join(QStringLiteral("\n--\n"));
    }
};

// Fills a restaurant from a seed: accounts with numeric keys, keys that clean
// to the same number, keys with blanks and apostrophes; waiters; queue rows
// with trailing blanks in mesa and imp, unknown waiters, slotTexts outside 0 to 5,
// rows of no account, and close requests.
void fill(Restaurant& r, unsigned seed)
{
    // Every pick is drawn in the same order from the same seed, so two restaurants filled with one
    // seed get identical rows.
    std::mt19937 rng(seed);
    // The modulo gives a value from 0 to n-1, so n must be positive.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };

    const QStringList accounts { QStringLiteral("12"), QStringLiteral("7"), QStringLiteral("0012"),
        QStringLiteral("A12"), QStringLiteral(" B 7 "), QStringLiteral("bar'1"), QStringLiteral("30"),
        QStringLiteral("Açaí 2"), QStringLiteral("1234567") };
    for (int i = 0; i < accounts.size(); ++i)
        r.pair.insertAccount(Account { .id = i + 1, .mesa = accounts[i], .vendedor = 1 + pick(3) });
    // codigo = w*10 % 31 gives 10, 20, 30 and 9 for waiters 1 to 4. These match the first four
    // vends below, while vend 40 matches no waiter.
    for (int w = 1; w <= 4; ++w)
        r.pair.insertWaiter(
            Waiter { .id = w, .codigo = w * 10 % 31, .nome = QStringLiteral("GARCOM %1").arg(w) });

    const QStringList queueKeys { QStringLiteral("000012"), QStringLiteral("000007"),
        QStringLiteral("000012  "), QStringLiteral("A12"), QStringLiteral("B 7"), QStringLiteral("bar.1"),
        QStringLiteral("000030"), QStringLiteral("Acai 2"), QStringLiteral("1234567"), QStringLiteral("12"),
        QStringLiteral("a12"), QStringLiteral("999999") };
    const QStringList slotTexts { QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
        QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("5 "),
        QStringLiteral("7"), QStringLiteral("") };
    const QList<int> vends { 10, 20, 30, 9, 40 };
    for (int id = 1; id <= 120; ++id) {
        // The fields of a braced initializer are evaluated left to right, so the draws happen in a
        // fixed order. quant comes out as 1, 1.5 or 2.
        r.pair.insertQueueItem(QueueItem { .id = id,
            .mesa = queueKeys[pick(static_cast<int>(queueKeys.size()))],
            .imp = slotTexts[pick(static_cast<int>(slotTexts.size()))],
            .vend = vends[pick(static_cast<int>(vends.size()))],
            .codigo = QString::number(100 + pick(20)),
            .nomep = QStringLiteral("Prato d'ouro nº %1").arg(pick(9)),
            .texto
            = pick(3) ? QStringLiteral("** Sem complemento **") : QStringLiteral("sem sal, bem passado"),
            .quant = 1 + pick(3) * 0.5,
            .valor = 5 + pick(40) });
    }
    r.pair.insertCloseRequest(500, QStringLiteral("000012"), 2);
    r.pair.insertCloseRequest(501, QStringLiteral("A12"), 0);
}

} // namespace

// Relaying the same restaurant with the plain walk and with the pruned walk,
// or with the rows read at once and grouped in memory, prints, shows and
// writes exactly the same things: the same tickets with their items in the
// same order, the same suite ids, monitor rows, headers and queue.
TEST(WalkEquivalence, PrunedWalkRelaysExactlyWhatThePlainWalkRelays)
{
    // Every seed from 1 to 3 is checked in both modes; seed 4 is checked only in grouped mode.
    for (auto [seed, mode] : { std::pair { 1u, WalkMode::Pruned }, std::pair { 2u, WalkMode::Pruned },
             std::pair { 3u, WalkMode::Pruned }, std::pair { 1u, WalkMode::Grouped },
             std::pair { 2u, WalkMode::Grouped }, std::pair { 3u, WalkMode::Grouped },
             std::pair { 4u, WalkMode::Grouped } }) {
        SCOPED_TRACE(seed);
        SCOPED_TRACE(mode == WalkMode::Grouped ? "grouped" : "pruned");
        // A fresh plain restaurant is built for each pair, so no baseline carries state from an
        // earlier seed.
        Restaurant plain(WalkMode::Plain);
        Restaurant pruned(mode);
        fill(plain, seed);
        fill(pruned, seed);

        // The second cycle runs on whatever the first cycle left behind. Both modes must therefore
        // agree on state carried between cycles, not only on a first pass.
        for (int round = 0; round < 2; ++round) {
            plain.run();
            pruned.run();
        }

        // Guards against a vacuous pass in which neither side sent anything.
        EXPECT_FALSE(plain.outputs.sent.isEmpty());
        EXPECT_EQ(plain.sent(), pruned.sent());

        EXPECT_EQ(plain.portFiles(), pruned.portFiles());
        const QString suiteItems = QStringLiteral("select * from mesa order by ID");
        const QString monitor = QStringLiteral("select * from cozinha2 order by ID");
        // The name mesa is read once through the suite connection and once through the interface
        // connection, each on its own database.
        const QString queue = QStringLiteral("select * from mesa order by id");
        const QString headers = QStringLiteral("select * from CabMesa order by ID");
        EXPECT_EQ(plain.dump(plain.pair.suiteConnection(), suiteItems),
            pruned.dump(pruned.pair.suiteConnection(), suiteItems));
        EXPECT_EQ(plain.dump(plain.pair.suiteConnection(), monitor),
            pruned.dump(pruned.pair.suiteConnection(), monitor));
        EXPECT_EQ(plain.dump(plain.pair.suiteConnection(), headers),
            pruned.dump(pruned.pair.suiteConnection(), headers));
        EXPECT_EQ(plain.dump(plain.pair.interfaceConnection(), queue),
            pruned.dump(pruned.pair.interfaceConnection(), queue));
        // A non-empty queue keeps the queue comparison from passing on two empty tables.
        EXPECT_FALSE(plain.dump(plain.pair.interfaceConnection(), queue).isEmpty());
    }
}

// With nothing pending, the pruned walk costs a handful of statements however
// many accounts and waiters there are.
TEST(WalkEquivalence, NothingPendingCostsAHandfulOfStatements)
{
    for (WalkMode mode : { WalkMode::Pruned, WalkMode::Grouped }) {
        Restaurant r(mode);
        // Accounts are keyed "1" to "60" and there are 12 waiters. A walk that visited each of
        // them would cost far more than the bound.
        for (int i = 1; i <= 60; ++i)
            r.pair.insertAccount(Account { .id = i, .mesa = QString::number(i) });
        for (int w = 1; w <= 12; ++w)
            r.pair.insertWaiter(Waiter { .id = w, .codigo = w, .nome = QStringLiteral("G%1").arg(w) });
        // The key 000999 matches none of the accounts, whose six-digit keys run from 000001 to
        // 000060.
        r.pair.insertQueueItem(
            QueueItem { .id = 1, .mesa = QStringLiteral("000999"), .imp = QStringLiteral("1"), .vend = 1 });
        // The first run absorbs any one-time work, so only the second run is measured.
        r.run();
        const quint64 before = r.dbs->Logon.statementCount() + r.dbs->LogonP.statementCount();
        r.run();
        const quint64 cost = r.dbs->Logon.statementCount() + r.dbs->LogonP.statementCount() - before;
        // The bound covers the statements on both databases together.
        EXPECT_LE(cost, 5u);
        EXPECT_TRUE(r.outputs.sent.isEmpty());
    }
}
