// Kills the real program with SIGKILL at many instants of busy relay cycles,
// against the real server, restarts it each time, and counts at the end what
// every ordered item and every close request became, on every kind of
// destination at once:
//
// - slot 1: a raw CUPS queue of the test's own (no other test resets it or
//   reads its printer's socket), whose printer is a socket the test listens on;
// - slot 2: the kitchen monitor table (cozinha2);
// - slot 3: a port path that is a FIFO standing in for a printer device, held
//   open by the test, its pipe shrunk to one page so that a long ticket keeps
//   the program inside its write until the test drains the pipe;
// - the bills of the close requests, on the raw queue as well.
//
// Every item must end as exactly one suite row, and on its own destination as
// one monitor row, one printed ticket line, or, on the port, in at least one
// whole ticket and in no more than one ticket that is not announced as a
// possible repeat (a ticket cut short by a kill may be followed by its
// announced repeat). Every close request gives exactly one bill, and the
// tablet queue is empty at the end.
//
// A third of the kills fall at random instants, a third once the journal shows
// tickets on their way, and a third while the program writes a port ticket:
// the test stops draining the FIFO when it has read part of a ticket and kills
// the program then.
//
// RELAY_KILLS sets the number of kills (30 when unset).

#include <algorithm>
#include <atomic>
#include <map>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "db/Connection.h"
#include "db/Query.h"
#include "support/FifoPrinter.h"
#include "support/ProgramProcess.h"
#include "support/RawPrinter.h"
#include "support/TestDatabases.h"
#include "text/Windows1252.h"

using namespace std::chrono_literals;

namespace {

constexpr int kTables = 30;
constexpr int kWaiters = 3;
// Accounts that take close requests only, so that their bills stay short.
constexpr int kCloseTables = 4;
// One close request after every this many orders.
constexpr int kOrdersPerClose = 50;
// Close requests are numbered apart from the orders.
constexpr int kFirstCloseId = 1000000;

// The raw queue of this test alone, and the port its printer listens on.
const QString kKillQueue = QStringLiteral("ZelborKill");
constexpr int kKillPort = 9141;

enum class Slot { Printer = 1, Monitor = 2, Port = 3 };

Slot slotOf(int n)
{
    switch (n % 3) {
    case 1:
        return Slot::Printer;
    case 2:
        return Slot::Monitor;
    default:
        return Slot::Port;
    }
}

// Port items carry a complement of three lines and go to two accounts of one
// waiter, so that a cycle's port tickets run well past the pipe's 4 KB.
const QString kLongComplement = QStringLiteral(
    "sem cebola, sem tomate, molho a parte, bem passado, pouco sal, sem pimenta, prato quente, urgente");

QByteArray printerSettings(const QString& portPath)
{
    // Bill and slot 1: the raw queue; slot 2: the kitchen monitor; slot 3:
    // the port path; no feed lines.
    QStringList lines(19);
    lines[0] = kKillQueue;
    lines[1] = kKillQueue;
    lines[2] = lines[3] = QStringLiteral("-1");
    lines[4] = QStringLiteral("Monitor Cozinha");
    lines[5] = QStringLiteral("Informar Porta");
    lines[6] = QStringLiteral("Nao Imprimir");
    lines[7] = QStringLiteral("N");
    lines[13] = QStringLiteral("7");
    lines[14 + 3] = portPath;
    return Windows1252::encodeLines(lines);
}

const QByteArray kTicketHead = QByteArrayLiteral("*******  Controle Cozinha  ********");
// The head line of a document sent again after a run that may have sent it
// already was killed.
const QByteArray kRepeatMark = Windows1252::encode(QStringLiteral("*** POSSÍVEL REPETIÇÃO ***"));
// A whole kitchen ticket (no feed lines) ends with the last item's separator
// and the closing rule.
const QByteArray kTicketEnd
    = QByteArrayLiteral("- - - - - - - - - - - - - - - - - - -\r\n-------------------------------------\r\n");

std::set<int> itemCodes(const QByteArray& document)
{
    static const QRegularExpression code(QStringLiteral("K(\\d{5})"));
    std::set<int> items;
    auto it = code.globalMatch(QString::fromLatin1(document));
    while (it.hasNext())
        items.insert(it.next().captured(1).toInt());
    return items;
}

// One document as the port received it.
struct PortDocument {
    bool marked = false; // announced as a possible repeat
    bool whole = false; // not cut short
    std::set<int> items;
};

// Splits what the port received into documents: each begins with a ticket
// head, or with the repeat mark when the head follows it.
std::vector<PortDocument> portDocuments(const QByteArray& stream)
{
    std::vector<std::pair<qsizetype, bool>> starts; // offset, marked
    for (qsizetype at = stream.indexOf(kRepeatMark); at >= 0; at = stream.indexOf(kRepeatMark, at + 1))
        starts.emplace_back(at, true);
    for (qsizetype at = stream.indexOf(kTicketHead); at >= 0; at = stream.indexOf(kTicketHead, at + 1)) {
        // The head of a marked document belongs to its mark.
        bool ownsMark = false;
        for (const auto& [start, marked] : starts)
            if (marked && start < at && stream.mid(start + kRepeatMark.size(), at - start - kRepeatMark.size())
                                                .trimmed()
                                                .isEmpty())
                ownsMark = true;
        if (!ownsMark)
            starts.emplace_back(at, false);
    }
    std::sort(starts.begin(), starts.end());
    std::vector<PortDocument> documents;
    for (size_t i = 0; i < starts.size(); ++i) {
        const qsizetype from = starts[i].first;
        const qsizetype to = i + 1 < starts.size() ? starts[i + 1].first : stream.size();
        const QByteArray bytes = stream.mid(from, to - from);
        documents.push_back({ starts[i].second, bytes.endsWith(kTicketEnd), itemCodes(bytes) });
    }
    return documents;
}

// Whether what the port received so far ends inside a document.
bool endsInsideDocument(const QByteArray& stream)
{
    const qsizetype head = stream.lastIndexOf(kTicketHead);
    return head >= 0 && !stream.endsWith(kTicketEnd);
}

// Inserts orders and close requests into the tablet queue from a thread of its
// own, as the tablets do: orders numbered 1, 2, 3... (code K00001...), and one
// close request after every kOrdersPerClose orders, numbered 1, 2, 3... by the
// persons it names, on the accounts kept for them.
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
                if (m_closes < m_count / kOrdersPerClose)
                    close();
                else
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
    int closeRequests() const { return m_closes; }

private:
    void order()
    {
        const int n = m_count + 1;
        const Slot slot = slotOf(n);
        const bool port = slot == Slot::Port;
        const int table = port ? 1 + (n / 3) % 2 : n % kTables + 1;
        const int waiter = port ? 1 : (n / 2) % kWaiters + 1;
        m_query.setSql(
            { QStringLiteral("insert into mesa (id, mesa, imp, COZINHA, vend, Codigo, Nomep, Texto, "
                             "Quant, Valor) values (%1, '%2', '%3', '9', %4, 'K%5', 'P%5', '%6', 1, 2.5)")
                    .arg(n)
                    .arg(table, 6, 10, QLatin1Char('0'))
                    .arg(static_cast<int>(slot))
                    .arg(waiter)
                    .arg(n, 5, 10, QLatin1Char('0'))
                    .arg(port ? kLongComplement : QString()) });
        if (insert())
            m_count = n;
    }

    void close()
    {
        const int c = m_closes + 1;
        m_query.setSql(
            { QStringLiteral("insert into mesa (id, mesa, imp, COZINHA, vend, Codigo, Nomep, Texto, "
                             "Quant, Valor) values (%1, '%2', '0', '7', 0, '', '', '', %3, 0)")
                    .arg(kFirstCloseId + c)
                    .arg(kTables + 1 + c % kCloseTables)
                    .arg(c) });
        if (insert())
            m_closes = c;
    }

    bool insert()
    {
        try {
            m_query.execute();
            return true;
        } catch (const std::exception&) {
            // The server was busy; the next insert tries again with the same number.
            return false;
        }
    }

    Connection m_connection;
    Query m_query;
    std::thread m_thread;
    std::atomic<bool> m_running { false };
    std::atomic<int> m_count { 0 };
    std::atomic<int> m_closes { 0 };
};

// Lost and doubled items of one destination, with a few of them named.
struct Tally {
    int lost = 0;
    int doubled = 0;
    QStringList examples;

    // `kill` names the first kill after the item was ordered.
    void count(int n, bool isLost, bool isDoubled, int copies, const QString& kill)
    {
        lost += isLost;
        doubled += isDoubled;
        if ((isLost || isDoubled) && examples.size() < 10)
            examples.append(QStringLiteral("%1 (%2, %3)").arg(n).arg(copies).arg(kill));
    }
    std::string named() const
    {
        return "number (copies, first kill after it was ordered): " + examples.join(QStringLiteral(", ")).toStdString();
    }
};

class RelayKillTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int t = 1; t <= kTables + kCloseTables; ++t)
            pair.insertAccount(testsupport::Account { .id = t, .mesa = QString::number(t) });
        for (int w = 1; w <= kWaiters; ++w)
            pair.insertWaiter(
                testsupport::Waiter { .id = w, .codigo = w, .nome = QStringLiteral("G%1").arg(w) });
        pair.writeFile(QStringLiteral("ImpPalm.INI"), printerSettings(portPath()));
        pair.writeFile(QStringLiteral("empresa.INI"), QByteArrayLiteral("BAR DO TESTE\r\n"));
        ASSERT_TRUE(testsupport::addRawQueue(kKillQueue, QStringLiteral("socket://127.0.0.1:%1").arg(kKillPort)))
            << "cannot add the raw queue " << kKillQueue.toStdString() << " (lpadmin needs admin rights)";
        testsupport::resetQueue(kKillQueue);
    }

    void TearDown() override { testsupport::deleteQueue(kKillQueue); }

    QString portPath() const { return pair.folder() + QStringLiteral("/porta3"); }

    std::unique_ptr<QProcess> startProgram() { return testsupport::StartProgram(pair.folder()); }

    int scalar(const QString& sql, bool suite)
    {
        const auto rows = suite ? pair.suiteRows(sql) : pair.interfaceRows(sql);
        return rows.isEmpty() ? 0 : rows[0].first().toInt();
    }

    int openJournalEntries()
    {
        return scalar(QStringLiteral("select count(*) from RELAY_TICKET where STATE = 0"), false);
    }

    testsupport::DatabasePair pair;
};

} // namespace

TEST_F(RelayKillTest, EveryItemAndBillOnceOnEveryDestinationWhereverTheProgramIsKilled)
{
    testsupport::RawPrinterListener printer(kKillPort);
    ASSERT_TRUE(printer.listening());
    testsupport::FifoPrinter port(portPath());
    ASSERT_TRUE(port.ok()) << port.error().toStdString();
    ASSERT_EQ(port.capacity(), 4096);
    const int kills
        = qEnvironmentVariableIsSet("RELAY_KILLS") ? qEnvironmentVariableIntValue("RELAY_KILLS") : 30;

    Tablets tablets(pair.interfacePath());
    tablets.start(100);
    std::mt19937 random(20261212);
    // The relay starts four seconds after the program; its first cycle then
    // has the orders of the whole pause to relay, and the next ones two
    // seconds' worth each. Kills fall anywhere in the first cycles.
    std::uniform_int_distribution<int> killAt(3800, 7000);
    std::uniform_int_distribution<int> afterStart(0, 120);
    int unfinished = 0, atRandom = 0, onTheirWay = 0, inPortWrite = 0, portWriteMissed = 0;
    // Per kill: how it was aimed, and how many orders there were by then.
    QStringList killKinds;
    std::vector<int> orderedBy;
    for (int k = 0; k < kills; ++k) {
        auto program = startProgram();
        QElapsedTimer timer;
        timer.start();
        switch (k % 3) {
        case 0: {
            // At a random instant of the first cycles.
            ++atRandom;
            killKinds.append(QStringLiteral("at random"));
            const int wait = killAt(random);
            while (timer.elapsed() < wait && program->state() == QProcess::Running)
                program->waitForFinished(50);
            break;
        }
        case 1:
            // Inside a cycle's work: as soon as the journal shows tickets on
            // their way, after a random few milliseconds.
            ++onTheirWay;
            killKinds.append(QStringLiteral("tickets on their way"));
            while (timer.elapsed() < 9000 && program->state() == QProcess::Running && openJournalEntries() == 0)
                program->waitForFinished(5);
            program->waitForFinished(afterStart(random));
            break;
        default:
            // Inside a port write: the FIFO stops being drained once part of a
            // ticket has been read; a ticket longer than the pipe keeps the
            // program in its write until the kill.
            killKinds.append(QStringLiteral("port write"));
            port.holdWhen(endsInsideDocument);
            if (port.waitHeld(12s))
                ++inPortWrite;
            else
                ++portWriteMissed;
            break;
        }
        ASSERT_EQ(program->state(), QProcess::Running) << "the program ended by itself at kill " << k;
        program->kill();
        orderedBy.push_back(tablets.ordered());
        program->waitForFinished(5000);
        port.release();
        port.waitQuiet(100ms, 2s);
        // Open journal entries: the kill fell inside a cycle's work.
        unfinished += openJournalEntries() > 0;
    }
    tablets.stop();
    const int ordered = tablets.ordered();
    const int closeRequests = tablets.closeRequests();

    // A last run relays what is left; then it is closed the usual way.
    auto program = startProgram();
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 90000) {
        program->waitForFinished(500);
        if (scalar(QStringLiteral("select count(*) from mesa"), false) == 0 && openJournalEntries() == 0)
            break;
    }
    program->terminate();
    EXPECT_TRUE(program->waitForFinished(10000));
    EXPECT_TRUE(testsupport::waitForIdleQueue(kKillQueue, 60s));
    EXPECT_TRUE(port.waitQuiet(500ms, 10s));

    // The raw queue: kitchen tickets of slot 1 and bills.
    std::map<int, int> printed, billed;
    int tickets = 0, bills = 0;
    const QRegularExpression persons(QStringLiteral("Desp p/Pessoas \\[(\\d+)\\]"));
    while (const auto job = printer.nextJob(2s)) {
        if (job->contains("SIMPLES CONFERENCIA DA CONTA")) {
            ++bills;
            const auto match = persons.match(QString::fromLatin1(*job));
            if (match.hasMatch())
                ++billed[match.captured(1).toInt()];
            continue;
        }
        ++tickets;
        for (int n : itemCodes(*job))
            ++printed[n];
    }
    // The port: whole and cut tickets, marked or not.
    std::map<int, int> portWhole, portUnmarked;
    int portTickets = 0, cut = 0, repeats = 0;
    for (const PortDocument& document : portDocuments(port.bytes())) {
        ++portTickets;
        cut += !document.whole;
        repeats += document.marked;
        for (int n : document.items) {
            portWhole[n] += document.whole;
            portUnmarked[n] += !document.marked;
        }
    }
    std::map<int, int> copied;
    for (const QVariantMap& row : pair.suiteRows(QStringLiteral("select CODIGO from mesa")))
        ++copied[row["CODIGO"].toString().mid(1).toInt()];
    std::map<int, int> monitored;
    for (const QVariantMap& row : pair.suiteRows(QStringLiteral("select PRODUTO from cozinha2")))
        ++monitored[row["PRODUTO"].toString().mid(1).toInt()];

    const auto killAfter = [&](int n) {
        const auto it = std::lower_bound(orderedBy.begin(), orderedBy.end(), n);
        if (it == orderedBy.end())
            return QStringLiteral("none");
        const int k = static_cast<int>(it - orderedBy.begin());
        return QStringLiteral("kill %1, %2").arg(k).arg(killKinds[k]);
    };
    Tally suite, onPrinter, onMonitor, onPort, billTally;
    int printerItems = 0, monitorItems = 0, portItems = 0, misplaced = 0;
    QStringList misplacedExamples;
    for (int n = 1; n <= ordered; ++n) {
        const QString kill = killAfter(n);
        suite.count(n, copied[n] == 0, copied[n] > 1, copied[n], kill);
        const Slot slot = slotOf(n);
        switch (slot) {
        case Slot::Printer:
            ++printerItems;
            onPrinter.count(n, printed[n] == 0, printed[n] > 1, printed[n], kill);
            break;
        case Slot::Monitor:
            ++monitorItems;
            onMonitor.count(n, monitored[n] == 0, monitored[n] > 1, monitored[n], kill);
            break;
        case Slot::Port:
            ++portItems;
            onPort.count(n, portWhole[n] == 0, portUnmarked[n] > 1, portUnmarked[n], kill);
            break;
        }
        const int elsewhere = (slot == Slot::Printer ? 0 : printed[n]) + (slot == Slot::Monitor ? 0 : monitored[n])
            + (slot == Slot::Port ? 0 : portUnmarked[n] + portWhole[n]);
        if (elsewhere > 0) {
            ++misplaced;
            if (misplacedExamples.size() < 10)
                misplacedExamples.append(QString::number(n));
        }
    }
    for (int c = 1; c <= closeRequests; ++c)
        billTally.count(c, billed[c] == 0, billed[c] > 1, billed[c], killAfter(c * kOrdersPerClose));
    const int queueLeft = scalar(QStringLiteral("select count(*) from mesa"), false);
    const int requestsLeft = scalar(QStringLiteral("select count(*) from mesa where COZINHA = '7'"), false);

    std::printf("[ kills    ] %d kills: %d at random instants, %d once tickets were on their way, %d with a port "
                "ticket half drained (%d found none); %d inside a cycle's work; %d items ordered, %d close "
                "requests\n",
        kills, atRandom, onTheirWay, inPortWrite, portWriteMissed, unfinished, ordered, closeRequests);
    std::printf("[ suite    ] %d items: %d lost, %d doubled\n", ordered, suite.lost, suite.doubled);
    std::printf("[ printer  ] %d items, %d tickets: %d lost, %d doubled\n", printerItems, tickets, onPrinter.lost,
        onPrinter.doubled);
    std::printf("[ monitor  ] %d items: %d lost, %d doubled\n", monitorItems, onMonitor.lost, onMonitor.doubled);
    std::printf("[ port     ] %d items, %d tickets (%d cut short by a kill, %d announced repeats): %d lost, "
                "%d doubled\n",
        portItems, portTickets, cut, repeats, onPort.lost, onPort.doubled);
    std::printf("[ bills    ] %d close requests, %d bills: %d lost, %d doubled; %d requests left\n", closeRequests,
        bills, billTally.lost, billTally.doubled, requestsLeft);
    std::printf("[ elsewhere] %d items on a destination not theirs; %d queue rows left\n", misplaced, queueLeft);

    EXPECT_EQ(suite.lost + suite.doubled, 0) << "suite rows: " << suite.named();
    EXPECT_EQ(onPrinter.lost + onPrinter.doubled, 0) << "printed tickets: " << onPrinter.named();
    EXPECT_EQ(onMonitor.lost + onMonitor.doubled, 0) << "monitor rows: " << onMonitor.named();
    EXPECT_EQ(onPort.lost, 0) << "in no whole port ticket: " << onPort.named();
    EXPECT_EQ(onPort.doubled, 0) << "in more than one port ticket not marked as a repeat: " << onPort.named();
    EXPECT_EQ(billTally.lost + billTally.doubled, 0) << "bills: " << billTally.named();
    EXPECT_EQ(bills, closeRequests) << "bills printed";
    EXPECT_EQ(misplaced, 0) << "items: " << misplacedExamples.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(queueLeft, 0) << "queue rows left";
    // The port kills must have found writes to fall in, or the test proves
    // nothing about them.
    EXPECT_GT(cut, 0) << "no port ticket was cut short by a kill";
}

// How the port's stream is counted: a ticket cut short by a kill and its
// announced repeat are one ticket's worth; a ticket sent twice unannounced,
// whole or cut, is a double.
TEST(PortStreamCount, CutTicketsAndAnnouncedRepeatsAreToldApart)
{
    const auto ticket = [](const QList<int>& items) {
        QStringList lines { QString::fromLatin1(kTicketHead), QStringLiteral("              BAR DO TESTE"),
            QStringLiteral("-------------------------------------") };
        for (int n : items)
            lines << QStringLiteral("    1 K%1").arg(n, 5, 10, QLatin1Char('0')) << QStringLiteral("P")
                  << QStringLiteral("- - - - - - - - - - - - - - - - - - -");
        lines << QStringLiteral("-------------------------------------");
        return Windows1252::encodeLines(lines);
    };
    const QByteArray mark = kRepeatMark + "\r\n";
    const QByteArray first = ticket({ 1, 2 });
    const QByteArray second = ticket({ 3, 4 });
    // Cut inside the second item's code: the fragment names no item.
    const QByteArray cut = second.left(second.indexOf("K00004") + 4);

    const std::vector<PortDocument> documents = portDocuments(first + cut + mark + second + mark + first + second);
    ASSERT_EQ(documents.size(), 5u);
    EXPECT_TRUE(documents[0].whole);
    EXPECT_FALSE(documents[0].marked);
    EXPECT_EQ(documents[1].items, (std::set<int> { 3 }));
    EXPECT_FALSE(documents[1].whole);
    EXPECT_TRUE(documents[2].marked);
    EXPECT_TRUE(documents[2].whole);
    EXPECT_EQ(documents[2].items, (std::set<int> { 3, 4 }));
    EXPECT_TRUE(documents[3].marked);
    EXPECT_EQ(documents[3].items, (std::set<int> { 1, 2 }));
    EXPECT_FALSE(documents[4].marked);

    EXPECT_TRUE(endsInsideDocument(first + cut));
    EXPECT_TRUE(endsInsideDocument(first + mark));
    EXPECT_FALSE(endsInsideDocument(first + second));
    EXPECT_FALSE(endsInsideDocument(QByteArray()));
}
