/*
 * Tests PrinterChannel and PrintToPrinter in layers. First come pure functions: choosing a queue
 * by name, deciding a queue's job form from its model and formats, and folding text to a code
 * page. Next, lines are rendered into a PDF that pdftotext reads back. Last, real jobs go to local
 * CUPS test queues whose printers are RawPrinterListener sockets on 127.0.0.1. The queue fixtures
 * reset the queues in SetUp and count only jobs whose id is above the last id seen before
 * printing. ScopedEnv sets or clears PRINTER and LPDEST so the default printer is known.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include <QByteArray>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>

#include <cups/cups.h>

#include "output/OutputChannels.h"
#include "output/print/PrinterChannel.h"
#include "support/RawPrinter.h"

using namespace std::chrono_literals;

namespace {

using namespace testsupport;

// Only OutputError is caught, so any other exception still fails the test.
template <typename F> QString errorOf(F&& call)
{
    try {
        call();
    } catch (const OutputError& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("<no error>");
}

// Sets an environment variable for the life of the object, restoring it after.
class ScopedEnv {
public:
    // name is kept as a bare pointer, so it must outlive the object; every caller here passes a
    // string literal. A null value unsets the variable.
    ScopedEnv(const char* name, const char* value)
        : name_(name)
    {
        // The old value is copied before setenv runs, because setenv may invalidate the pointer
        // getenv returned.
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        // A variable that was unset before is unset again, not set to an empty string.
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// The text pdftotext finds in the file, page by page (pages split on form
// feed), lines with their trailing blanks removed.
std::vector<QStringList> pdfText(const QString& pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
        { QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf,
            QStringLiteral("-") });
    // A failed start, a run longer than 20 seconds or a nonzero exit all give an empty result. The
    // tests then see zero pages and fail their page-count assertion.
    if (!process.waitForFinished(20000) || process.exitCode() != 0)
        return {};
    const QString text = QString::fromUtf8(process.readAllStandardOutput());
    std::vector<QStringList> pages;
    for (const QString& page : text.split(QLatin1Char('\f'))) {
        QStringList lines = page.split(QLatin1Char('\n'));
        for (QString& line : lines) {
            // -layout pads lines with blanks to its column widths; trimming them lets whole lines
            // be compared.
            while (line.endsWith(QLatin1Char(' ')))
                line.chop(1);
        }
        // Empty lines at the end of a page are dropped, so each page ends at its last text.
        while (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        pages.push_back(lines);
    }
    // pdftotext ends the last page with a form feed too.
    while (!pages.empty() && pages.back().isEmpty())
        pages.pop_back();
    return pages;
}

// The lines of a page without the blank lines pdftotext puts around them.
QStringList nonEmpty(const QStringList& lines)
{
    QStringList out;
    for (const QString& line : lines) {
        // A line that holds only whitespace counts as blank. The lines that are kept keep their
        // leading blanks.
        if (!line.trimmed().isEmpty())
            out << line;
    }
    return out;
}

// One font for every rendering and printing test. printFont may substitute another fixed-pitch
// family, as the first render test checks.
const PrintFont kFont { QStringLiteral("Lucida Console"), 10 };

// ---------------------------------------------------------------------------
// Choosing the queue

TEST(ChoosePrinterTest, MatchesWithoutLetterCaseElseTakesTheDefault)
{
    const QStringList installed { QStringLiteral("Cozinha"), QStringLiteral("ZelborRaw"),
        QStringLiteral("Bar HP") };
    const QString fallback = QStringLiteral("Caixa");
    struct Case {
        const char* wanted;
        const char* chosen;
    } cases[] = {
        { "ZelborRaw", "ZelborRaw" },
        { "zelborraw", "ZelborRaw" },
        { "COZINHA", "Cozinha" },
        { "bar hp", "Bar HP" },
        { "Bar HP ", "Caixa" }, // blanks are part of the name
        { " Cozinha", "Caixa" },
        { "", "Caixa" },
        { "Informar Porta", "Caixa" },
        { "Impressora que nao existe", "Caixa" },
    };
    // Only letter case is ignored when matching. Blanks at either end, an empty name and names not
    // installed all fall back to the default.
    for (const Case& c : cases) {
        EXPECT_EQ(PrinterChannel::choosePrinter(installed, QString::fromUtf8(c.wanted), fallback),
            QString::fromUtf8(c.chosen))
            << "wanted \"" << c.wanted << "\"";
    }
}

TEST(ChoosePrinterTest, NoMatchAndNoDefaultThrows)
{
    // With nothing installed the message is fixed, whatever name was wanted.
    const QString noneInstalled
        = errorOf([] { PrinterChannel::choosePrinter({}, QStringLiteral("Cozinha"), QString()); });
    EXPECT_EQ(noneInstalled, QStringLiteral("Nenhuma impressora instalada."));

    // With queues installed but no match and no default, the message names the wanted queue.
    const QString noDefault = errorOf([] {
        PrinterChannel::choosePrinter({ QStringLiteral("Bar") }, QStringLiteral("Cozinha"), QString());
    });
    EXPECT_TRUE(noDefault.contains(QStringLiteral("Cozinha"))) << noDefault.toStdString();
    EXPECT_TRUE(noDefault.contains(QStringLiteral("padrão"))) << noDefault.toStdString();

    // A matching name needs no default.
    EXPECT_EQ(PrinterChannel::choosePrinter({ QStringLiteral("Bar") }, QStringLiteral("BAR"), QString()),
        QStringLiteral("Bar"));
}

// ---------------------------------------------------------------------------
// The form each queue takes

// The formats CUPS 2.4 lists for the kinds of queue a restaurant installs.
const QStringList kTextOnlyFormats { QStringLiteral("application/octet-stream"),
    QStringLiteral("application/vnd.cups-raw"), QStringLiteral("application/x-shell"),
    QStringLiteral("text/css"), QStringLiteral("text/html"), QStringLiteral("text/plain") };
// These formats include application/pdf and text/plain together; the cases below expect Pages for
// such a queue.
const QStringList kDriverFormats { QStringLiteral("application/octet-stream"),
    QStringLiteral("application/pdf"), QStringLiteral("application/postscript"),
    QStringLiteral("application/vnd.cups-raw"), QStringLiteral("image/png"), QStringLiteral("text/plain") };
// A raw queue converts nothing, so it lists every format the server knows.
const QStringList kRawFormats = kDriverFormats
    + QStringList { QStringLiteral("application/vnd.cups-raster"), QStringLiteral("image/pwg-raster") };

// The cases pin the order of the rule. A model equal to "Local Raw Printer" in any letter case
// gives RawText, whatever the formats. Otherwise, listing application/pdf gives Pages even when
// text/plain is listed too. Otherwise text/plain in any letter case gives FilteredText. Anything
// else gives Pages.
TEST(JobFormTest, EachQueueTakesWhatItsModelAndFormatsAllow)
{
    using PrinterChannel::JobForm;
    struct Case {
        const char* what;
        const char* makeAndModel;
        QStringList formats;
        JobForm form;
    } cases[] = {
        { "raw queue", "Local Raw Printer", kRawFormats, JobForm::RawText },
        { "raw queue, model in other letter case", "local raw printer", kRawFormats, JobForm::RawText },
        { "raw queue that lists no formats", "Local Raw Printer", {}, JobForm::RawText },
        { "Generic Text-Only Printer", "Generic Text-Only Printer", kTextOnlyFormats, JobForm::FilteredText },
        { "text queue of another model", "Epson TM-T20 text", kTextOnlyFormats, JobForm::FilteredText },
        { "text format in other letter case", "Generic Text-Only Printer",
            { QStringLiteral("application/vnd.cups-raw"), QStringLiteral("TEXT/PLAIN") },
            JobForm::FilteredText },
        { "PDF driver", "Generic CUPS-PDF Printer (no options)", kDriverFormats, JobForm::Pages },
        { "driver taking PDF but no text", "Generic PDF Printer", { QStringLiteral("application/pdf") },
            JobForm::Pages },
        { "driver model that merely names raw", "Local Raw Printer 2", kDriverFormats, JobForm::Pages },
        { "neither PDF nor text", "Some Raster Printer",
            { QStringLiteral("application/vnd.cups-raw"), QStringLiteral("image/pwg-raster") },
            JobForm::Pages },
        { "nothing known", "", {}, JobForm::Pages },
    };
    for (const Case& c : cases) {
        // The same two facts that queueFacts reads from CUPS for a real queue.
        const PrinterChannel::QueueFacts facts { QString::fromUtf8(c.makeAndModel), c.formats };
        EXPECT_EQ(PrinterChannel::jobFormFor(facts), c.form) << c.what;
    }
}

TEST(FilteredTextDocumentTest, KeepsWhatThePrinterCodePageHoldsAndFoldsTheRest)
{
    // The first line is a lone control character. The last mixes characters that some code pages
    // lack, among them one outside the Basic Multilingual Plane, which takes two UTF-16 units.
    const QStringList lines { QStringLiteral("\x0F"), QStringLiteral("P\u00E3o de queijo \u00E7"), QString(),
        QStringLiteral("Total  10,00 \u20AC"), QStringLiteral("N\u00BA 12 \u2192 \u00DF \U0001F600 fim") };
    struct Case {
        const char* encoding;
        QByteArray expected;
    } cases[] = {
        // Windows-1252 holds all but the arrow, the sharp s is there, the emoji
        // is not.
        { "WINDOWS-1252",
            "\x0F\n"
            "P\xC3\xA3o de queijo \xC3\xA7\n"
            "\n"
            "Total  10,00 \xE2\x82\xAC\n"
            "N\xC2\xBA 12 ? \xC3\x9F ? fim\n" },
        // ASCII: letters lose their accents, the ordinal becomes its letter,
        // the rest a question mark (one for the emoji's two UTF-16 units).
        { "ASCII",
            "\x0F\n"
            "Pao de queijo c\n"
            "\n"
            "Total  10,00 ?\n"
            "No 12 ? ? ? fim\n" },
        // Code page 850 has the accented letters and the ordinal but no euro.
        { "CP850",
            "\x0F\n"
            "P\xC3\xA3o de queijo \xC3\xA7\n"
            "\n"
            "Total  10,00 ?\n"
            "N\xC2\xBA 12 ? \xC3\x9F ? fim\n" },
        // Encoding unknown: the text as it is.
        { "",
            "\x0F\n"
            "P\xC3\xA3o de queijo \xC3\xA7\n"
            "\n"
            "Total  10,00 \xE2\x82\xAC\n"
            "N\xC2\xBA 12 \xE2\x86\x92 \xC3\x9F \xF0\x9F\x98\x80 fim\n" },
        { "NO-SUCH-ENCODING",
            "\x0F\n"
            "P\xC3\xA3o de queijo \xC3\xA7\n"
            "\n"
            "Total  10,00 \xE2\x82\xAC\n"
            "N\xC2\xBA 12 \xE2\x86\x92 \xC3\x9F \xF0\x9F\x98\x80 fim\n" },
    };
    // The result stays UTF-8 with LF line ends; the encoding only decides which characters survive
    // and which are folded. An empty or unknown encoding leaves the text unchanged instead of
    // throwing.
    for (const Case& c : cases) {
        EXPECT_EQ(PrinterChannel::filteredTextDocument(lines, QString::fromLatin1(c.encoding)), c.expected)
            << "encoding \"" << c.encoding << "\"";
    }
    // No lines give no bytes, not a lone line end.
    EXPECT_EQ(PrinterChannel::filteredTextDocument({}, QStringLiteral("ASCII")), QByteArray());
}

// ---------------------------------------------------------------------------
// Rendering pages

class RenderTest : public ::testing::Test {
protected:
    QTemporaryDir dir;

    // Every render test writes the same file name; each fixture has its own folder.
    QString pdfPath() const { return dir.filePath(QStringLiteral("page.pdf")); }

    // A writer for a narrow receipt-like page without margins.
    std::unique_ptr<QPdfWriter> writer(QSizeF sizeMm)
    {
        auto w = std::make_unique<QPdfWriter>(pdfPath());
        w->setPageSize(QPageSize(sizeMm, QPageSize::Millimeter));
        // With no margins, width() and height() cover the whole page. The tests divide them by
        // glyph advance and line spacing to predict where lines and pages break.
        w->setPageMargins(QMarginsF(0, 0, 0, 0));
        return w;
    }
};

TEST_F(RenderTest, PrintFontFallsBackToAnInstalledFixedPitchFamily)
{
    const QFont font = PrinterChannel::printFont(PrintFont { QStringLiteral("Lucida Console"), 9 });
    // The requested point size is kept even when the family is replaced.
    EXPECT_EQ(font.pointSize(), 9);
    EXPECT_TRUE(QFontInfo(font).fixedPitch()) << QFontInfo(font).family().toStdString();
    const QFontMetricsF metrics(font);
    // Equal widths for narrow and wide letters show the family really is fixed pitch, which the
    // wrapping arithmetic in the next tests relies on.
    EXPECT_DOUBLE_EQ(
        metrics.horizontalAdvance(QStringLiteral("iiii")), metrics.horizontalAdvance(QStringLiteral("MMMM")));
}

TEST_F(RenderTest, EachLineBecomesOnePrintedLineWithItsText)
{
    ASSERT_TRUE(dir.isValid());
    const QStringList lines {
        QStringLiteral("    SIMPLES CONFERENCIA DA CONTA"),
        QStringLiteral("Com/Mesa: 000012"),
        QStringLiteral("Pão de queijo       2 x 3,50   7,00"),
        QString(),
        QStringLiteral("Serviço                        0,70"),
        QStringLiteral("-------------------------------------"),
    };
    {
        // The writer lives in a block so it is destroyed, finishing the PDF, before pdftotext
        // reads it.
        auto w = writer(QSizeF(80, 120));
        PrinterChannel::renderLinesToDevice(*w, kFont, lines);
    }
    const auto pages = pdfText(pdfPath());
    ASSERT_EQ(pages.size(), 1u);
    // pdftotext lays the columns out from the leftmost glyph; the lines all
    // start at the same left edge, so only the leading blanks of the first
    // line (relative to the others) are kept.
    QStringList expected = nonEmpty(lines);
    // Both sides go through nonEmpty, since the empty input line and the blank lines pdftotext
    // adds would not otherwise line up.
    EXPECT_EQ(nonEmpty(pages[0]), expected);
}

TEST_F(RenderTest, ALineWiderThanThePageGoesOnOnTheNextPrintedLine)
{
    ASSERT_TRUE(dir.isValid());
    auto w = writer(QSizeF(40, 100));
    // The metrics are taken on the writer, so advances are in the same device units as width().
    const QFontMetricsF metrics(PrinterChannel::printFont(kFont), w.get());
    // Characters per printed line: the page width divided by the advance of 'M', truncated. The
    // font is fixed pitch, so every glyph has that advance.
    const int perLine = int(w->width() / metrics.horizontalAdvance(QLatin1Char('M')));
    ASSERT_GT(perLine, 5);

    // Characters that show where each printed line was cut.
    QString longLine;
    // Repeats A to Z until the line holds at least 2*perLine+3 characters, so the cut points show.
    // With perLine 20 the line is 43 long and should print as 20, 20 and 3 characters.
    for (int i = 0; longLine.size() < 2 * perLine + 3; ++i)
        longLine += QChar(u'A' + i % 26);
    PrinterChannel::renderLinesToDevice(
        *w, kFont, { QStringLiteral("antes"), longLine, QStringLiteral("depois") });
    // Destroying the writer finishes the PDF before it is read.
    w.reset();

    const auto pages = pdfText(pdfPath());
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(nonEmpty(pages[0]),
        (QStringList { QStringLiteral("antes"), longLine.left(perLine), longLine.mid(perLine, perLine),
            longLine.mid(2 * perLine), QStringLiteral("depois") }));
}

TEST_F(RenderTest, ANewPageStartsWhenAPageIsFull)
{
    ASSERT_TRUE(dir.isValid());
    auto w = writer(QSizeF(60, 40));
    const QFontMetricsF metrics(PrinterChannel::printFont(kFont), w.get());
    // Lines per page: the page height divided by the line spacing, truncated.
    const int perPage = int(w->height() / metrics.lineSpacing());
    ASSERT_GT(perPage, 2);

    QStringList lines;
    // 2*perPage+1 lines leave exactly one line for the third page; with perPage 8 that is 17
    // lines, split as 8, 8 and 1. The zero-padded numbers keep every line the same width.
    for (int i = 1; i <= 2 * perPage + 1; ++i)
        lines << QStringLiteral("Linha %1").arg(i, 3, 10, QLatin1Char('0'));
    PrinterChannel::renderLinesToDevice(*w, kFont, lines);
    w.reset();

    const auto pages = pdfText(pdfPath());
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(nonEmpty(pages[0]), lines.mid(0, perPage));
    EXPECT_EQ(nonEmpty(pages[1]), lines.mid(perPage, perPage));
    EXPECT_EQ(nonEmpty(pages[2]), lines.mid(2 * perPage));
}

TEST_F(RenderTest, BlankLinesTakeTheirPlaceOnThePage)
{
    ASSERT_TRUE(dir.isValid());
    auto w = writer(QSizeF(60, 40));
    const QFontMetricsF metrics(PrinterChannel::printFont(kFont), w.get());
    const int perPage = int(w->height() / metrics.lineSpacing());

    // Only blank lines fill the first page; the text lands on the second.
    QStringList lines;
    // Blank lines must take space. If the renderer skipped them, "fim" would land on page one and
    // the PDF would have a single page.
    for (int i = 0; i < perPage; ++i)
        lines << QString();
    lines << QStringLiteral("fim");
    PrinterChannel::renderLinesToDevice(*w, kFont, lines);
    w.reset();

    const auto pages = pdfText(pdfPath());
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_TRUE(nonEmpty(pages[0]).isEmpty());
    EXPECT_EQ(nonEmpty(pages[1]), QStringList { QStringLiteral("fim") });
}

// ---------------------------------------------------------------------------
// Printing on the test queues

class PrinterQueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(queueExists(kRawQueue) && queueExists(kPdfQueue))
            << "test queues missing: run setup_test_printers (scripts/lib/test-printers.sh)";
        // A queue an earlier run left stopped or rejecting, or jobs of it still
        // waiting for a printer, would spoil this run.
        resetTestQueues();
        // Waiting for an idle queue keeps a leftover job from reaching the listener before this
        // test's job.
        ASSERT_TRUE(waitForIdleQueue(kRawQueue, 10s));
    }

    // Prints through the channel and returns what reached the raw printer.
    std::optional<QByteArray> printAndReceive(
        const QString& name, const QStringList& preamble, const QStringList& lines)
    {
        // The listener must be up before printing so the queue's printer has somewhere to connect.
        // On failure the test is marked failed and nullopt is returned, which callers assert
        // against.
        RawPrinterListener listener;
        if (!listener.listening()) {
            ADD_FAILURE() << "cannot listen on 127.0.0.1:" << kRawPort;
            return std::nullopt;
        }
        PrintToPrinter(name, kFont, preamble, lines);
        // Waits up to 15 seconds for one job's bytes, then for the queue to go idle, so the next
        // test starts on an empty queue.
        auto job = listener.nextJob(15s);
        EXPECT_TRUE(waitForIdleQueue(kRawQueue, 15s));
        return job;
    }
};

TEST_F(PrinterQueueTest, RecognisesTheQueueWithoutADriver)
{
    EXPECT_TRUE(PrinterChannel::isRawQueue(kRawQueue));
    EXPECT_FALSE(PrinterChannel::isRawQueue(kPdfQueue));
    // An unknown queue throws rather than counting as not raw.
    EXPECT_NE(errorOf([] { PrinterChannel::isRawQueue(QStringLiteral("NoSuchQueue")); }),
        QStringLiteral("<no error>"));
}

TEST_F(PrinterQueueTest, RawQueueGetsTheControlLineAndTheLinesAsWindows1252Bytes)
{
    // The preamble line arrives before the lines, each ending in CR LF.
    const auto job = printAndReceive(kRawQueue, { QStringLiteral("\x0F") },
        { QStringLiteral("Com/Mesa: 000012"), QStringLiteral("Pão de queijo ç"), QString(),
            QStringLiteral("Total  10,00 €") });
    ASSERT_TRUE(job.has_value()) << "no job reached the printer";
    EXPECT_EQ(*job,
        QByteArray("\x0F\r\n"
                   "Com/Mesa: 000012\r\n"
                   "P\xE3o de queijo \xE7\r\n"
                   "\r\n"
                   "Total  10,00 \x80\r\n"));
}

TEST_F(PrinterQueueTest, NameInOtherLetterCasePrintsOnThatQueue)
{
    // No default printer is set, so only the name can lead to the queue.
    ScopedEnv printer("PRINTER", nullptr);
    ScopedEnv lpdest("LPDEST", nullptr);
    const auto job = printAndReceive(QStringLiteral("zelborRAW"), {}, { QStringLiteral("Cozinha 1") });
    ASSERT_TRUE(job.has_value()) << "no job reached the printer";
    EXPECT_EQ(*job, QByteArray("Cozinha 1\r\n"));
}

TEST_F(PrinterQueueTest, UnknownOrEmptyNameFallsBackToTheDefaultPrinter)
{
    ScopedEnv printer("PRINTER", "ZelborRaw");
    ScopedEnv lpdest("LPDEST", nullptr);
    // With LPDEST cleared, PRINTER alone decides the default; the assert confirms this before any
    // job is sent.
    ASSERT_EQ(PrinterChannel::defaultPrinter(), kRawQueue);
    for (const QString& name :
        { QStringLiteral("Impressora Inexistente"), QString(), QStringLiteral("Informar Porta ") }) {
        const auto job = printAndReceive(name, {}, { QStringLiteral("padrão") });
        ASSERT_TRUE(job.has_value()) << "no job for name \"" << name.toStdString() << "\"";
        EXPECT_EQ(*job, QByteArray("padr\xE3o\r\n"));
    }
}

TEST_F(PrinterQueueTest, DriverQueueGetsOnePdfJobThatCompletes)
{
    // Jobs with ids up to this one belong to earlier runs or tests and are ignored.
    const int before = lastJobId(kPdfQueue);
    PrintToPrinter(QStringLiteral("ZELBORPDF"), kFont, { QStringLiteral("\x0F") },
        { QStringLiteral("Com/Mesa: 000012"), QStringLiteral("Pão de queijo") });

    std::vector<JobInfo> added;
    for (const JobInfo& job : jobsOf(kPdfQueue)) {
        if (job.id > before)
            added.push_back(job);
    }
    // Preamble and lines must go out as a single PDF job, not one job each.
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].format, QStringLiteral("application/pdf"));
    EXPECT_EQ(waitForJobEnd(kPdfQueue, added[0].id, 30s), IPP_JSTATE_COMPLETED);
}

TEST_F(PrinterQueueTest, AQueueThatRefusesJobsThrowsNamingIt)
{
    for (const QString& queue : { kRawQueue, kPdfQueue }) {
        // cupsreject may fail without admin rights. acceptsJobs shows whether it took effect; if
        // not, acceptance is restored and the test is skipped.
        runQuietly(QStringLiteral("cupsreject"), { queue });
        if (acceptsJobs(queue)) {
            runQuietly(QStringLiteral("cupsaccept"), { queue });
            GTEST_SKIP() << "cannot make " << queue.toStdString() << " reject jobs (needs admin rights)";
        }
        const QString error = errorOf([&] { PrintToPrinter(queue, kFont, {}, { QStringLiteral("x") }); });
        // Acceptance is restored before anything is checked, so a failed expectation never leaves
        // a queue rejecting jobs.
        runQuietly(QStringLiteral("cupsaccept"), { queue });
        EXPECT_TRUE(error.contains(queue)) << error.toStdString();
    }
}

// ---------------------------------------------------------------------------
// Raw and text-only queues: what reaches the printer

class QueueFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const QString& queue : { kRawQueue, kPdfQueue, kTextQueue, kTextAsciiQueue }) {
            ASSERT_TRUE(queueExists(queue))
                << queue.toStdString() << " missing: run setup_test_printers (scripts/lib/test-printers.sh)";
        }
        resetTestQueues();
        resetQueue(kTextQueue);
        resetQueue(kTextAsciiQueue);
    }

    // Runs print and returns what reached the printer listening on port.
    template <typename F> std::optional<QByteArray> receive(int port, const QString& queue, F&& print)
    {
        // Each queue's printer listens on its own port, so the listener is opened on the port of
        // the queue under test.
        RawPrinterListener listener(port);
        if (!listener.listening()) {
            ADD_FAILURE() << "cannot listen on 127.0.0.1:" << port;
            return std::nullopt;
        }
        print();
        auto job = listener.nextJob(30s);
        EXPECT_TRUE(waitForIdleQueue(queue, 30s));
        return job;
    }
};

TEST_F(QueueFormTest, TheTestQueuesAreToldApartByWhatCupsReports)
{
    using PrinterChannel::JobForm;
    EXPECT_EQ(PrinterChannel::jobFormOf(kRawQueue), JobForm::RawText);
    EXPECT_EQ(PrinterChannel::jobFormOf(kPdfQueue), JobForm::Pages);
    EXPECT_EQ(PrinterChannel::jobFormOf(kTextQueue), JobForm::FilteredText);
    EXPECT_EQ(PrinterChannel::jobFormOf(kTextAsciiQueue), JobForm::FilteredText);

    const PrinterChannel::QueueFacts text = PrinterChannel::queueFacts(kTextQueue);
    EXPECT_EQ(text.makeAndModel, QStringLiteral("Generic Text-Only Printer"));
    EXPECT_TRUE(text.documentFormats.contains(QStringLiteral("text/plain")));
    EXPECT_FALSE(text.documentFormats.contains(QStringLiteral("application/pdf")));

    EXPECT_EQ(PrinterChannel::textEncoding(kTextQueue), QStringLiteral("WINDOWS-1252"));
    EXPECT_EQ(PrinterChannel::textEncoding(kTextAsciiQueue), QStringLiteral("ASCII"));
    EXPECT_EQ(PrinterChannel::textEncoding(kRawQueue), QString()); // no PPD

    EXPECT_NE(errorOf([] { PrinterChannel::queueFacts(QStringLiteral("NoSuchQueue")); }),
        QStringLiteral("<no error>"));
}

TEST_F(QueueFormTest, RawAndTextOnlyQueuesReceiveTheBillAsText)
{
    const QStringList preamble { QStringLiteral("\x0F") };
    const QStringList lines { QStringLiteral("Com/Mesa: 000012"), QStringLiteral("P\u00E3o de queijo \u00E7"),
        QString(), QStringLiteral("Total  10,00 \u20AC") };
    struct Case {
        QString name; // as the settings name it, in other letter case
        QString queue;
        int port;
        QString format;
        QByteArray bytes;
    } cases[] = {
        // Raw: the bytes as the program wrote them.
        { QStringLiteral("zelborraw"), kRawQueue, kRawPort, QStringLiteral("application/vnd.cups-raw"),
            "\x0F\r\n"
            "Com/Mesa: 000012\r\n"
            "P\xE3o de queijo \xE7\r\n"
            "\r\n"
            "Total  10,00 \x80\r\n" },
        // Text-only set up for a receipt roll: the filter writes Windows-1252
        // with CR LF, and drops the control character (its line stays, empty).
        { QStringLiteral("ZELBORTEXT"), kTextQueue, kTextPort, QStringLiteral("text/plain"),
            "\r\n"
            "Com/Mesa: 000012\r\n"
            "P\xE3o de queijo \xE7\r\n"
            "\r\n"
            "Total  10,00 \x80\r\n" },
        // Text-only as installed: ASCII (accents folded by the program, since
        // the filter refuses the whole job over one character it cannot
        // convert), two lines of top margin, five columns of left margin, a
        // form feed at the end of the page. Of the control line the filter
        // leaves a margin and two line ends.
        { QStringLiteral("zelborTextAscii"), kTextAsciiQueue, kTextAsciiPort, QStringLiteral("text/plain"),
            "\r\n\r\n"
            "     \r\n\r\n"
            "\r\n"
            "     Com/Mesa: 000012\r\n"
            "     Pao de queijo c\r\n"
            "\r\n"
            "     Total  10,00 ?\r\n"
            "\f" },
    };
    for (const Case& c : cases) {
        const int before = lastJobId(c.queue);
        // PrintToPrinter gets the name as the settings would hold it; the job form follows from
        // what CUPS reports for that queue.
        const auto job = receive(c.port, c.queue, [&] { PrintToPrinter(c.name, kFont, preamble, lines); });
        ASSERT_TRUE(job.has_value()) << "nothing reached " << c.queue.toStdString();
        // On a mismatch the bytes are printed percent-encoded, so control characters and line ends
        // can be seen.
        EXPECT_EQ(*job, c.bytes) << c.queue.toStdString() << ": " << job->toPercentEncoding().toStdString();

        std::vector<JobInfo> added;
        for (const JobInfo& info : jobsOf(c.queue)) {
            if (info.id > before)
                added.push_back(info);
        }
        ASSERT_EQ(added.size(), 1u) << c.queue.toStdString();
        // The job's format shows which form was sent: raw for the raw queue, text/plain for the
        // text-only ones.
        EXPECT_EQ(added[0].format, c.format) << c.queue.toStdString();
        // The state is read once, not waited for: the bytes have already arrived and the queue has
        // gone idle.
        EXPECT_EQ(added[0].state, IPP_JSTATE_COMPLETED) << c.queue.toStdString();
    }
}

TEST_F(QueueFormTest, CopiesOfATextJobReachThePrinter)
{
    const QStringList lines { QStringLiteral("Cozinha 1") };
    const auto raw = receive(kRawPort, kRawQueue,
        [&] { PrinterChannel::printText(kRawQueue, PrinterChannel::JobForm::RawText, lines, 2); });
    ASSERT_TRUE(raw.has_value());
    EXPECT_EQ(*raw, QByteArray("Cozinha 1\r\nCozinha 1\r\n"));
}

// ---------------------------------------------------------------------------
// Finding an earlier job again

class JobAcceptedTest : public ::testing::Test {
protected:
    // The jobs wait on the queue whose printer is switched off; the test
    // takes away only its own, as other tests use the queue too.
    void SetUp() override
    {
        // The paused queue only has to exist; it serves as "another queue" that holds none of
        // these jobs.
        for (const QString& queue : { kOffQueue, kPausedQueue }) {
            ASSERT_TRUE(queueExists(queue))
                << queue.toStdString() << " missing: run setup_test_printers (scripts/lib/test-printers.sh)";
        }
        // The switched-off queue must accept jobs, or sendWaiting cannot leave one waiting.
        ASSERT_TRUE(acceptsJobs(kOffQueue));
    }
    void TearDown() override
    {
        // Cancels by id only the jobs this test created; the results are not checked.
        for (const int job : jobs)
            cupsCancelJob2(CUPS_HTTP_DEFAULT, kOffQueue.toLocal8Bit().constData(), job, 1);
    }

    // Sends a one-line job of that title to the switched-off queue.
    void sendWaiting(const QString& title)
    {
        // printRaw returns the new job's id, which must be positive.
        const int job = PrinterChannel::printRaw(kOffQueue, { QStringLiteral("Mesa: 12") }, 1, title);
        ASSERT_GT(job, 0);
        jobs.push_back(job);
    }

    std::vector<int> jobs;

    // A title no earlier run can have used.
    static QString uniqueTitle(const char* what)
    {
        // The millisecond stamp makes the title differ from every earlier run's, so old waiting
        // jobs cannot match.
        return QStringLiteral("Zelbor Tablet teste %1 %2")
            .arg(QString::fromLatin1(what))
            .arg(QDateTime::currentMSecsSinceEpoch());
    }
};

TEST_F(JobAcceptedTest, OnlyAJobOfThatTitleOnTheSelectedQueueFromThatMomentOnCounts)
{
    ScopedEnv printer("PRINTER", nullptr);
    ScopedEnv lpdest("LPDEST", nullptr);
    const QString title = uniqueTitle("pedido");
    // The moment the ticket was recorded: later, to the millisecond, than the
    // job's stamp in whole seconds may be.
    const QDateTime recorded = QDateTime::currentDateTime();
    ASSERT_NO_FATAL_FAILURE(sendWaiting(title));

    const struct {
        const char* why;
        QString printer;
        QString title;
        QDateTime since;
        bool accepted;
    } cases[] = {
        { "the queue, from the moment recorded", kOffQueue, title, recorded, true },
        { "the queue named in other letter case", QStringLiteral("zelborOFF"), title, recorded, true },
        { "a ticket recorded well before", kOffQueue, title, recorded.addSecs(-3600), true },
        { "the same title on another queue", kPausedQueue, title, recorded, false },
        { "a ticket recorded after the job (a database put back)", kOffQueue, title, recorded.addSecs(60),
            false },
        { "a title that only begins alike", kOffQueue, title + QStringLiteral("0"), recorded, false },
        { "a title that only ends alike", kOffQueue, title.mid(1), recorded, false },
    };
    for (const auto& c : cases) {
        // Starts at the opposite of the expected answer, so a throw from jobAccepted also fails
        // the comparison below.
        bool accepted = !c.accepted;
        EXPECT_NO_THROW(accepted = PrinterChannel::jobAccepted(c.printer, c.title, c.since)) << c.why;
        EXPECT_EQ(accepted, c.accepted) << c.why;
    }
}

TEST_F(JobAcceptedTest, AnUnknownPrinterNameLooksOnTheDefaultPrinter)
{
    const QString title = uniqueTitle("padrao");
    const QDateTime recorded = QDateTime::currentDateTime();
    ASSERT_NO_FATAL_FAILURE(sendWaiting(title));
    // LPDEST is cleared for both blocks, so PRINTER alone picks the queue an unknown name is
    // looked up on.
    ScopedEnv lpdest("LPDEST", nullptr);
    {
        ScopedEnv printer("PRINTER", "ZelborOff");
        EXPECT_TRUE(PrinterChannel::jobAccepted(QStringLiteral("Impressora Inexistente"), title, recorded));
    }
    {
        ScopedEnv printer("PRINTER", "ZelborPaused");
        // With the default on the paused queue, the job waiting on the switched-off queue must not
        // be found.
        EXPECT_FALSE(PrinterChannel::jobAccepted(QStringLiteral("Impressora Inexistente"), title, recorded));
    }
}

TEST_F(JobAcceptedTest, AJobLeftWithoutItsDocumentIsCancelledAndDoesNotCount)
{
    const QString title = uniqueTitle("incompleto");
    const QDateTime recorded = QDateTime::currentDateTime();
    // A sender killed between creating the job and sending its document.
    const int job = cupsCreateJob(
        CUPS_HTTP_DEFAULT, kOffQueue.toLocal8Bit().constData(), title.toUtf8().constData(), 0, nullptr);
    ASSERT_GT(job, 0) << cupsLastErrorString();
    // Recorded so TearDown cancels the job even if jobAccepted leaves it in place.
    jobs.push_back(job);
    EXPECT_FALSE(PrinterChannel::jobAccepted(kOffQueue, title, recorded));
    // A job with no document must not count as accepted, and it must end up cancelled within 10
    // seconds.
    EXPECT_EQ(waitForJobEnd(kOffQueue, job, 10s), IPP_JSTATE_CANCELED);
}

} // namespace
