// A port path that stops answering (a printer device or share that takes no
// more bytes; a FIFO whose reader stopped reading stands in for it) against
// the real program: the slot's ticket is set aside with "não respondeu", the
// other slots and the copies into the suite go on, a program killed while
// the write hangs comes up again and relays, and once the port answers again
// each of its items reaches it, a copy sent after a write in doubt marked as
// a possible repeat.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <map>

#include "support/FifoPrinter.h"
#include "support/ProgramProcess.h"
#include "support/TestDatabases.h"
#include "text/Windows1252.h"

using namespace std::chrono_literals;

namespace {

constexpr int kTables = 4;

class HangingPortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int t = 1; t <= kTables; ++t)
            pair.insertAccount(testsupport::Account { .id = t, .mesa = QString::number(t) });
        pair.insertWaiter(testsupport::Waiter { .id = 1, .codigo = 1, .nome = QStringLiteral("ANA") });
        // Bill: nothing; slot 1: the kitchen monitor; slot 2: the port.
        QStringList lines(19);
        lines[0] = QStringLiteral("Nao Imprimir");
        lines[1] = QStringLiteral("Monitor Cozinha");
        lines[2] = lines[3] = QStringLiteral("-1");
        lines[4] = QStringLiteral("Informar Porta");
        lines[5] = lines[6] = QStringLiteral("Nao Imprimir");
        lines[7] = QStringLiteral("N");
        lines[13] = QStringLiteral("7");
        lines[16] = portPath();
        pair.writeFile(QStringLiteral("ImpPalm.INI"), Windows1252::encodeLines(lines));
    }

    QString portPath() const { return pair.folder() + QStringLiteral("/porta2"); }

    std::unique_ptr<QProcess> startProgram() { return testsupport::StartProgram(pair.folder()); }

    // Orders n..n+count-1 on slot `slot`; a long complement makes every port
    // ticket longer than the pipe holds.
    void order(int first, int count, int slot)
    {
        for (int n = first; n < first + count; ++n)
            pair.execInterface(
                QStringLiteral("insert into mesa (id, mesa, imp, COZINHA, vend, Codigo, Nomep, Texto, Quant, "
                               "Valor) values (%1, '%2', '%3', '9', 1, 'K%4', 'P%4', '%5', 1, 2.5)")
                    .arg(n)
                    .arg(QStringLiteral("%1").arg(n % kTables + 1, 6, 10, QLatin1Char('0')))
                    .arg(slot)
                    .arg(n, 5, 10, QLatin1Char('0'))
                    .arg(QString(30, QLatin1Char('x'))));
    }

    int scalar(const QString& sql, bool suite)
    {
        const auto rows = suite ? pair.suiteRows(sql) : pair.interfaceRows(sql);
        return rows.isEmpty() ? 0 : rows[0].first().toInt();
    }

    // Waits until the condition holds, at most `limit`.
    template <typename Condition> bool waitFor(Condition condition, std::chrono::milliseconds limit)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < limit.count()) {
            if (condition())
                return true;
            QThread::msleep(250);
        }
        return condition();
    }

    testsupport::DatabasePair pair;
};

} // namespace

TEST_F(HangingPortTest, OtherSlotsFlowAndARestartComesUpWhileThePortHangs)
{
    testsupport::FifoPrinter port(portPath());
    ASSERT_TRUE(port.ok()) << port.error().toStdString();
    // The "printer" takes one byte and then no more.
    port.holdWhen([](const QByteArray&) { return true; }, 1);

    order(1, 40, 2); // port tickets, longer than the pipe
    order(101, 8, 1); // monitor tickets
    auto program = startProgram();

    // The monitor slot and every copy go on while the port write hangs.
    EXPECT_TRUE(waitFor(
        [&] { return scalar(QStringLiteral("select count(*) from cozinha2"), true) == 8; }, 30s));
    EXPECT_TRUE(waitFor([&] { return scalar(QStringLiteral("select count(*) from mesa"), true) == 48; }, 40s))
        << scalar(QStringLiteral("select count(*) from mesa"), true) << " items in the suite";
    // The port's ticket is set aside with the reason in the operator's words.
    EXPECT_TRUE(waitFor(
        [&] {
            return scalar(QStringLiteral("select count(*) from RELAY_TICKET where STATE = 0 and ERROR "
                                         "containing 'não respondeu em'"),
                       false)
                > 0;
        },
        30s));

    // Killed while the write hangs, the program comes up again and relays.
    program->kill();
    program->waitForFinished(5000);
    program = startProgram();
    order(201, 6, 1);
    EXPECT_TRUE(waitFor(
        [&] { return scalar(QStringLiteral("select count(*) from cozinha2"), true) == 14; }, 30s));
    EXPECT_EQ(program->state(), QProcess::Running);

    // The port answers again: each of its items gets there, once in an
    // unmarked ticket at most.
    port.release();
    EXPECT_TRUE(waitFor(
        [&] { return scalar(QStringLiteral("select count(*) from RELAY_TICKET where STATE = 0"), false) == 0; },
        120s));
    port.waitQuiet(3s, 20s);
    program->terminate();
    program->waitForFinished(10000);

    const QString repeat = QStringLiteral("*** POSSÍVEL REPETIÇÃO ***");
    std::map<int, int> plain, marked;
    const QByteArray bytes = port.bytes();
    const QByteArray mark = Windows1252::encode(repeat);
    const QRegularExpression code(QStringLiteral("K(\\d{5})"));
    // Each item counted over the whole stream, the parts after a
    // possible-repeat line apart.
    qsizetype at = 0;
    while (at < bytes.size()) {
        const qsizetype next = bytes.indexOf(mark, at + 1);
        const QByteArray part = bytes.mid(at, next < 0 ? -1 : next - at);
        const bool isMarked = part.startsWith(mark);
        auto it = code.globalMatch(QString::fromLatin1(part));
        while (it.hasNext())
            ++(isMarked ? marked : plain)[it.next().captured(1).toInt()];
        if (next < 0)
            break;
        at = next;
    }
    for (int n = 1; n <= 40; ++n) {
        EXPECT_GE(plain[n] + marked[n], 1) << "item " << n << " never reached the port";
        EXPECT_LE(plain[n], 1) << "item " << n << " in more than one unmarked ticket";
    }
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from mesa"), true), 54);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from mesa"), false), 0);
}
