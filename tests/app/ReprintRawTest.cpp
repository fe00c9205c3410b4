#include "RawQueueRelay.h"

#include <chrono>

#include "app/AppOutputChannels.h"
#include "config/LineList.h"
#include "output/PrintDocument.h"
#include "relay/Clock.h"
#include "relay/LiveSettings.h"
#include "relay/RelayContext.h"
#include "relay/RelayCycle.h"
#include "relay/RelayNotices.h"
#include "relay/Reprint.h"
#include "support/RawPrinter.h"
#include "support/TestDatabases.h"
#include "text/Windows1252.h"

using namespace std::chrono_literals;
using namespace testsupport;

// A reprint reaches the receipt printer byte for byte as the first print did,
// with the reprint's mark as its first line (after the printer control
// lines): the journal keeps the document, its font and its control lines.
class ReprintRawTest : public RawQueueRelayTest {
protected:
    ReprintRawTest()
        : RawQueueRelayTest(QStringLiteral("BAR DO ZÉ"), QStringLiteral("2"))
    {
    }

    // The next job the stand-in printer receives, once the queue is done.
    std::optional<QByteArray> receive(RawPrinterListener& printer)
    {
        std::optional<QByteArray> job = printer.nextJob(15s);
        EXPECT_TRUE(waitForIdleQueue(kRawQueue, 15s));
        return job;
    }
};

TEST_F(ReprintRawTest, AReprintIsTheFirstPrintWithTheReprintMark)
{
    QStringList setup(12);
    setup[8] = QStringLiteral("1"); // the bill starts with a printer control line
    pair.writeFile(QStringLiteral("setup.INI"), Windows1252::encode(setup.join(QStringLiteral("\r\n"))));
    pair.execSuite(
        QStringLiteral("insert into mesa (ID, IDMESA, CODIGO, VALOR, QUANT, MESA, NOMEP, VEND) values "
                       "(1, 1, '205', 32, 1, '000012', 'PORÇÃO DE FRITAS', 3)"));
    pair.insertQueueItem(QueueItem { .id = 1,
        .mesa = QStringLiteral("000012"),
        .imp = QStringLiteral("1"),
        .vend = 3,
        .codigo = QStringLiteral("101"),
        .nomep = QStringLiteral("Chopp"),
        .texto = QStringLiteral("bem gelado, sem espuma"),
        .quant = 2 });
    pair.insertCloseRequest(9, QStringLiteral("000012"), 2);
    settings.kitchen = QStringLiteral("ZelborRaw");
    settings.bill = QStringLiteral("zelborraw");

    RawPrinterListener printer;
    ASSERT_TRUE(printer.listening());
    ASSERT_NO_THROW(cycle.run());
    const std::optional<QByteArray> firstTicket = receive(printer);
    const std::optional<QByteArray> firstBill = receive(printer);
    ASSERT_TRUE(firstTicket && firstBill) << "the first prints did not reach the printer";
    ASSERT_TRUE(firstBill->startsWith("\x0F\r\n")) << "the bill should carry its control line";
    ASSERT_TRUE(notices.messages.isEmpty()) << notices.messages.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(notices.jobs.size(), 2);

    const QList<RelayJournal::Entry> history
        = cycle.journal().history(QDateTime(QDate(2024, 12, 9), QTime(0, 0)));
    ASSERT_EQ(history.size(), 2);
    const RelayJournal::Entry& bill = history[0]; // newest first
    const RelayJournal::Entry& ticket = history[1];
    ASSERT_EQ(bill.kind, RelayJournal::Kind::Bill);
    ASSERT_EQ(ticket.kind, RelayJournal::Kind::Kitchen);

    const struct {
        const RelayJournal::Entry& entry;
        ReprintTarget target;
        const QByteArray& first;
        int preambleBytes;
    } reprints[] = {
        { ticket, ReprintTargets(ticket).value(0), *firstTicket, 0 },
        { bill, ReprintTargets(bill).value(0), *firstBill, 3 },
        { ticket, ReprintTarget::printer(QStringLiteral("ZELBORRAW")), *firstTicket, 0 },
    };
    for (const auto& r : reprints) {
        const QDateTime started = QDateTime::currentDateTime();
        const QString title = ReprintTitle(r.entry, started);
        PrintedJob job;
        ASSERT_NO_THROW(job = Reprint(r.entry, r.target, outputs, title, started));
        EXPECT_EQ(job.queue, kRawQueue);
        EXPECT_GT(job.jobId, notices.jobs.last().jobId);
        EXPECT_FALSE(job.defaultPrinter);
        const std::optional<QByteArray> again = receive(printer);
        ASSERT_TRUE(again.has_value()) << "the reprint did not reach the printer";
        const QByteArray mark = Windows1252::encode(ReprintMarkLine(started)) + "\r\n";
        EXPECT_EQ(*again, r.first.left(r.preambleBytes) + mark + r.first.mid(r.preambleBytes));
        // A title of its own: the relay's question whether the first job was
        // accepted is not answered by the reprint.
        EXPECT_NE(title, r.entry.jobTitle(0));
        EXPECT_TRUE(outputs.jobAccepted(job.queue, title, started));
    }
}
