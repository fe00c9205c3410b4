#include "RawQueueRelay.h"

#include <chrono>

#include "support/RawPrinter.h"
#include "support/TestDatabases.h"
#include "text/Windows1252.h"

using namespace std::chrono_literals;
using namespace testsupport;

namespace {

// Escape, form feed, DEL and the five bytes Windows-1252 leaves undefined, as
// a tablet (or a damaged row) may have written them into a text.
const QString kHostile = Windows1252::decode(QByteArray("\x1B"
                                                        "p\x0C\x7F\x81\x8D\x8F\x90\x9D",
    9));

// The bytes a printer may take as a command, other than the CR LF that ends
// every line; empty when there is none.
QByteArray commandBytes(const QByteArray& job)
{
    QByteArray found;
    for (qsizetype i = 0; i < job.size(); ++i) {
        const auto b = static_cast<unsigned char>(job[i]);
        if (b == '\r' && i + 1 < job.size() && job[i + 1] == '\n') {
            ++i;
            continue;
        }
        if (b < 0x20 || b == 0x7F || b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D)
            found.append(static_cast<char>(b));
    }
    return found;
}

} // namespace

// Tablet texts full of printer commands reach the receipt printer behind the
// raw queue as blanks: C0 codes, DEL and the five undefined bytes alike.
class RawControlBytesTest : public RawQueueRelayTest {
protected:
    RawControlBytesTest()
        : RawQueueRelayTest(QStringLiteral("BAR"), QStringLiteral("0"))
    {
    }
};

TEST_F(RawControlBytesTest, KitchenTicketCarriesNoCommandByte)
{
    pair.insertQueueItem(QueueItem { .id = 1,
        .mesa = QStringLiteral("000012"),
        .imp = QStringLiteral("1"),
        .vend = 3,
        .codigo = QStringLiteral("1") + kHostile,
        .nomep = QStringLiteral("Chopp") + kHostile,
        .texto = QStringLiteral("gelo") + kHostile,
        .quant = 2 });
    settings.kitchen = QStringLiteral("ZelborRaw");

    const std::optional<QByteArray> job = cycleAndReceive();
    ASSERT_TRUE(job.has_value()) << "no job reached the printer";
    EXPECT_EQ(commandBytes(*job).toHex(' '), QByteArray());
    // Each of the nine codes is one blank: the columns stay where they were.
    EXPECT_TRUE(job->contains("2     1 p       \r\nCHOPP P        ")) << job->constData();
    EXPECT_TRUE(job->contains("\r\ngelo p       \r\n")) << job->constData();
    EXPECT_TRUE(notices.messages.isEmpty());
}

TEST_F(RawControlBytesTest, BillCarriesNoCommandByteButItsOwnControlLine)
{
    QStringList setup(12);
    setup[8] = QStringLiteral("1");
    pair.writeFile(QStringLiteral("setup.INI"), Windows1252::encode(setup.join(QStringLiteral("\r\n"))));
    pair.execSuite(QStringLiteral("insert into mesa (ID, IDMESA, CODIGO, VALOR, QUANT, MESA, NOMEP, VEND) "
                                  "values (1, 1, '205', 32, 1, '000012', '%1', 3)")
                       .arg(QStringLiteral("FRITAS") + kHostile));
    pair.insertCloseRequest(9, QStringLiteral("000012"), 1);
    settings.bill = QStringLiteral("ZelborRaw");

    const std::optional<QByteArray> job = cycleAndReceive();
    ASSERT_TRUE(job.has_value()) << "no job reached the printer";
    // The control line of setup.INI is the operator's own command: it stays.
    ASSERT_TRUE(job->startsWith("\x0F\r\n"));
    EXPECT_EQ(commandBytes(job->mid(1)).toHex(' '), QByteArray());
    EXPECT_TRUE(job->contains("\r\nFRITAS p            1  32,00   32,00\r\n")) << job->constData();
    EXPECT_TRUE(notices.messages.isEmpty());
}
