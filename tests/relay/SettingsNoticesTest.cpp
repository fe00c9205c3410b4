/*
 * Checks that bad values and unreadable files among the relay's settings files are reported
 * through settingsProblem, and that the cycle still sends with fallback or earlier values. Each
 * test writes ImpPalm.INI, setup.INI or fonte.INI into the settings folder, queues a kitchen item
 * or a close request, and runs one cycle with runReported. It then checks the point size and lines
 * recorded by RecordingOutputs and the messages kept by SettingsRecordingNotices.
 */
#include <memory>

#include <gtest/gtest.h>

#include <QFile>

#include <sys/stat.h>

#include "RelayFakes.h"
#include "config/LineList.h"
#include "db/Databases.h"
#include "output/PrintDocument.h"
#include "relay/RelayContext.h"
#include "relay/RelayCycle.h"
#include "support/TestDatabases.h"
#include "text/Formatting.h"
#include "text/Windows1252.h"

using testsupport::Account;
using testsupport::QueueItem;
using testsupport::Waiter;

namespace {

// Adds the settings-problem channel to the recorded notices, keeping each message in order so
// tests can compare the whole list.
struct SettingsRecordingNotices : RecordingNotices {
    QStringList settings;
    void settingsProblem(const QString& message) override { settings.append(message); }
};

// A relay on fresh databases whose notices keep the settings problems too.
class SettingsNoticesTest : public ::testing::Test {
protected:
    // Account 000012 of waiter 7, with one item already on it in the suite.
    void openAccountWithAnItem()
    {
        pair.insertAccount(Account { .id = 1,
            .mesa = QStringLiteral("000012"),
            .vendedor = 7,
            .hora = QTime(19, 42, 10),
            .valor = 0,
            .delivery = 0 });
        pair.insertWaiter(Waiter { .id = 1, .codigo = 7, .nome = QStringLiteral("GARCOM A") });
        // The suite row holds 2 of the item at 8.5, which gives the 17,00 total the bill test
        // expects.
        pair.execSuite(
            QStringLiteral("insert into mesa (ID, IDMESA, CODIGO, VALOR, QUANT, MESA, NOMEP, VEND) values "
                           "(1, 1, '101', 8.5, 2, '000012', 'CHOPP 300ML', 7)"));
    }

    testsupport::DatabasePair pair;
    // Members are built in declaration order, so the databases and every part ctx refers to exist
    // before ctx and the cycle are made.
    std::unique_ptr<Databases> dbs = pair.connect();
    FakeSettings settings;
    RecordingOutputs outputs;
    SettingsRecordingNotices notices;
    FixedClock clock;
    LineList printerSettings;
    PrintDocument printBuffer;
    RelayContext ctx { *dbs, settings, outputs, notices, clock, printerSettings, printBuffer,
        RegionalSettings::brazilian(), QStringLiteral("BAR DO EXEMPLO") };
    RelayCycle cycle { ctx };
    // Points the settings folder at the databases' folder, which is where writeLines puts the
    // files.
    testsupport::SettingsFolderGuard folderGuard { pair.folder() };

    // Joins the lines with CRLF, adds a final CRLF and encodes as Windows-1252; entries left empty
    // in a sized QStringList become empty lines, so only the indexes that were set carry values.
    void writeLines(const QString& name, const QStringList& lines)
    {
        pair.writeFile(
            name, Windows1252::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    }
};

TEST_F(SettingsNoticesTest, KitchenFontSizeOutOfRangePrintsInSevenAndIsTold)
{
    pair.insertAccount(Account { .id = 1, .mesa = QStringLiteral("12") });
    pair.insertWaiter(Waiter { .id = 1, .codigo = 1, .nome = QStringLiteral("ANA") });
    pair.insertQueueItem(QueueItem { .id = 1,
        .mesa = QStringLiteral("000012"),
        .imp = QStringLiteral("1"),
        .vend = 1,
        .codigo = QStringLiteral("101"),
        .nomep = QStringLiteral("Chopp"),
        .texto = QString(),
        .quant = 1,
        .valor = 8.5 });
    settings.boxes[2] = QStringLiteral("Cozinha");
    QStringList lines(19);
    lines[13] = QStringLiteral("2147483647");
    writeLines(QStringLiteral("ImpPalm.INI"), lines);

    // The cycle's error messages are streamed on failure, so a broken run shows why.
    ASSERT_TRUE(cycle.runReported()) << notices.cycleErrors.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(outputs.sent.size(), 1);
    EXPECT_EQ(outputs.sent[0].pointSize, 7);
    EXPECT_EQ(notices.settings,
        QStringList {
            QStringLiteral("ImpPalm.INI, linha 14: tamanho de fonte 2147483647 fora do intervalo de 4 a "
                           "72 pontos; usado o tamanho 7") });
}

TEST_F(SettingsNoticesTest, BillSettingsRefusedOrCutAreTold)
{
    openAccountWithAnItem();
    QStringList setup(23);
    setup[0] = QStringLiteral("Taxa de servico");
    // Both values parse as numbers but exceed the 999999999 limit, so each is treated as not
    // numeric and neither fee line is printed.
    setup[1] = QStringLiteral("1e308");
    setup[2] = QStringLiteral("1e300");
    setup[10] = QString(100, QLatin1Char('O'));
    setup[22] = QStringLiteral("Couvert");
    writeLines(QStringLiteral("setup.INI"), setup);
    // A bill font of 500 points is out of range and falls back to 7.
    writeLines(QStringLiteral("fonte.INI"), { QStringLiteral("500") });
    settings.boxes[1] = QStringLiteral("Caixa");
    pair.insertCloseRequest(50, QStringLiteral("000012"), 2);

    ASSERT_TRUE(cycle.runReported()) << notices.cycleErrors.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(outputs.sent.size(), 1);
    const auto& bill = outputs.sent[0];
    EXPECT_EQ(bill.pointSize, 7);
    // Neither fee, the footer cut to the bill's width.
    EXPECT_TRUE(bill.lines.contains(LabelValueLine(QStringLiteral("Total"), QStringLiteral("17,00"))));
    for (const QString& line : bill.lines) {
        EXPECT_FALSE(line.startsWith(QStringLiteral("Taxa de servico"))) << line.toStdString();
        EXPECT_FALSE(line.startsWith(QStringLiteral("Couvert"))) << line.toStdString();
    }
    // The 100-character footer is cut to its first 37 characters.
    EXPECT_TRUE(bill.lines.contains(QString(37, QLatin1Char('O'))));
    // The messages come in file order, setup.INI's lines in ascending order and then fonte.INI.
    EXPECT_EQ(notices.settings,
        QStringList({
            QStringLiteral(
                "setup.INI, linha 2: percentual de serviço 1e308 fora do limite de 999999999; tratado "
                "como não numérico"),
            QStringLiteral(
                "setup.INI, linha 3: couvert 1e300 fora do limite de 999999999; tratado como não numérico"),
            QStringLiteral(
                "setup.INI, linha 11: rodapé da conta com 100 caracteres; impressos só os primeiros 37"),
            QStringLiteral("fonte.INI, linha 1: tamanho de fonte 500 fora do intervalo de 4 a 72 pontos; "
                           "usado o tamanho 7"),
        }));
}

// Every settings file the relay reads replaced by what no settings file is
// (a pipe, a link to an endless device, a file of 100 MB): the cycle neither
// waits nor fills memory, the ticket and the bill still go out with the values
// read before, and each file refused is told by name.
TEST_F(SettingsNoticesTest, SettingsFilesThatAreNoFilesAreRefusedAndTheRelayGoesOn)
{
    openAccountWithAnItem();
    settings.boxes[1] = QStringLiteral("Caixa");
    settings.boxes[2] = QStringLiteral("Cozinha");
    // Valid values first: an 11-point kitchen ticket, a 10 percent service fee and a 9-point bill.
    QStringList printer(19);
    printer[13] = QStringLiteral("11");
    writeLines(QStringLiteral("ImpPalm.INI"), printer);
    QStringList setup(23);
    setup[0] = QStringLiteral("Taxa de servico");
    setup[1] = QStringLiteral("10");
    writeLines(QStringLiteral("setup.INI"), setup);
    writeLines(QStringLiteral("fonte.INI"), { QStringLiteral("9") });

    // A first request and ticket read the files as they are.
    pair.insertCloseRequest(50, QStringLiteral("000012"), 2);
    pair.insertQueueItem(QueueItem { .id = 1,
        .mesa = QStringLiteral("000012"),
        .imp = QStringLiteral("1"),
        .vend = 7,
        .codigo = QStringLiteral("101"),
        .nomep = QStringLiteral("Chopp"),
        .quant = 1 });
    // The first cycle sends both the bill and the ticket, and reads the values the second cycle
    // must keep.
    ASSERT_TRUE(cycle.runReported()) << notices.cycleErrors.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(outputs.sent.size(), 2);
    // Cleared so that only the second cycle's outputs are checked.
    outputs.sent.clear();

    const QString folder = pair.folder() + QLatin1Char('/');
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("ImpPalm.INI")));
    // A named pipe with no writer, so opening or reading it as a file would wait.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + QStringLiteral("ImpPalm.INI")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("setup.INI")));
    // A link to an endless device, so a read to the end would never stop.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), folder + QStringLiteral("setup.INI")));
    {
        QFile fonte(folder + QStringLiteral("fonte.INI"));
        // 100 × 1024 × 1024 = 104857600 bytes, well above the 1048576-byte limit the message
        // names.
        ASSERT_TRUE(fonte.resize(100LL * 1024 * 1024));
    }

    pair.insertCloseRequest(51, QStringLiteral("000012"), 2);
    pair.insertQueueItem(QueueItem { .id = 2,
        .mesa = QStringLiteral("000012"),
        .imp = QStringLiteral("1"),
        .vend = 7,
        .codigo = QStringLiteral("101"),
        .nomep = QStringLiteral("Chopp"),
        .quant = 1 });
    ASSERT_TRUE(cycle.runReported()) << notices.cycleErrors.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(outputs.sent.size(), 2);
    for (const auto& sent : outputs.sent) {
        // The bill is told apart by CONFERENCIA; its service fee of 10 percent of 17,00 gives
        // 1,70, from the values read in the first cycle.
        if (sent.lines.join(QLatin1Char('\n')).contains(QStringLiteral("CONFERENCIA"))) {
            EXPECT_EQ(sent.pointSize, 9);
            EXPECT_TRUE(sent.lines.contains(
                LabelValueLine(QStringLiteral("Taxa de servico"), QStringLiteral("1,70"))))
                << sent.lines.join(QLatin1Char('\n')).toStdString();
        } else {
            // The kitchen ticket keeps the 11 points read before.
            EXPECT_EQ(sent.pointSize, 11);
        }
    }
    // Every refused file's message ends with this suffix saying the earlier values still apply.
    const QString kept = QStringLiteral("; arquivo ignorado, valem os valores lidos antes");
    EXPECT_TRUE(notices.settings.contains(QStringLiteral("ImpPalm.INI: não é um arquivo comum") + kept))
        << notices.settings.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(notices.settings.contains(QStringLiteral("setup.INI: não é um arquivo comum") + kept));
    EXPECT_TRUE(notices.settings.contains(
        QStringLiteral("fonte.INI: tem 104857600 bytes, mais que o limite de 1048576") + kept));
}

} // namespace
