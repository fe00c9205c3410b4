/*
 * Tests BillSettingsReader::forRequest by writing setup.INI and fonte.INI into a temporary folder
 * and reading them back. Each test checks the text and numeric fields of the resulting
 * BillSettings, and often builds a bill with them to see which fee lines print. One reader is
 * shared by all reads within a test. So the tests also pin down what it keeps from an earlier read
 * when a file later goes missing or is refused, and which notices it passes to the SettingsNotice
 * callback.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

#include "relay/BillSettingsReader.h"
#include "relay/ConferenceBill.h"
#include "text/Formatting.h"
#include "text/RegionalSettings.h"

namespace {

// Truncate makes each call replace what an earlier case wrote to the same path. The ASSERT_TRUE
// only leaves this void helper on failure; the calling test goes on and fails on its own
// expectations.
void WriteLines(const QString& path, const QStringList& lines)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    for (const QString& line : lines)
        file.write(line.toLatin1() + "\r\n");
}

// A shop settings file with the given service and cover lines.
QStringList SetupLines(const QString& service, const QString& cover)
{
    // Twenty-three lines so that every index the reader uses, up to 22, exists. Lines not set
    // below stay "x".
    QStringList lines(23, QStringLiteral("x"));
    lines[0] = QStringLiteral("Taxa de servico");
    lines[1] = service;
    lines[2] = cover;
    lines[8] = QStringLiteral("1");
    lines[10] = QStringLiteral("Obrigado");
    lines[11] = QStringLiteral(" Volte sempre ");
    lines[22] = QStringLiteral("Couvert");
    return lines;
}

class BillSettingsReaderTest : public ::testing::Test {
protected:
    // Stops the test before any file is written into a folder that could not be made.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString setupPath() const { return m_dir.filePath(QStringLiteral("setup.INI")); }
    QString fontePath() const { return m_dir.filePath(QStringLiteral("fonte.INI")); }

    // Reads through the fixture's single reader, so values kept from an earlier read in the same
    // test carry over. The default request count of two people is what the cover cases are worked
    // out for.
    BillSettings read(const QString& quant = QStringLiteral("2"))
    {
        return m_reader.forRequest(setupPath(), fontePath(), quant, m_rs);
    }

    // The fee lines of a bill of one item of 100,00 built with the settings.
    QStringList feeLines(const BillSettings& settings) const
    {
        // One item of 100,00 makes each fee easy to read: a 10% service prints as 10,00.
        BillInput in;
        in.mesa = QStringLiteral("5");
        in.items = { BillItem { QStringLiteral("1"), QStringLiteral("ITEM"), 100.0, 1 } };
        in.settings = settings;
        in.now = QDateTime(QDate(2024, 12, 9), QTime(21, 5, 33));
        const QStringList bill = BuildConferenceBill(in, m_rs);
        // indexOf finds the first matching line, which is the items total. The grand total after
        // the rule only matches too when no fee is added, and then the slice is empty anyway.
        const qsizetype total
            = bill.indexOf(LabelValueLine(QStringLiteral("Total"), QStringLiteral("100,00")));
        const qsizetype rule
            = bill.indexOf(LabelValueLine(QStringLiteral(" "), QStringLiteral("-------------")));
        // The lines strictly between the items total and the rule. With no fees the rule follows
        // right after the total, and the count rule − total − 1 is zero.
        return bill.mid(total + 1, rule - total - 1);
    }

    QTemporaryDir m_dir;
    BillSettingsReader m_reader;
    // The Brazilian settings make the comma the decimal separator, which is why "12,5" parses and
    // "10.5" does not.
    RegionalSettings m_rs = RegionalSettings::brazilian();
};

} // namespace

TEST_F(BillSettingsReaderTest, ServiceLine)
{
    struct Case {
        QString line;
        QString text;
        double percent;
        QString fee; // empty: no service line
    };
    // The service text is kept exactly as written when it parses, spaces included, and becomes "0"
    // otherwise. Whether a fee line prints follows the text, not the number. "0" prints nothing,
    // while "0,00" prints a line of 0,00 though both mean zero percent.
    const QList<Case> cases = {
        { QStringLiteral("0"), QStringLiteral("0"), 0, QString() },
        { QStringLiteral("0,00"), QStringLiteral("0,00"), 0, QStringLiteral("0,00") },
        { QStringLiteral("10"), QStringLiteral("10"), 10, QStringLiteral("10,00") },
        { QStringLiteral(" 10 "), QStringLiteral(" 10 "), 10, QStringLiteral("10,00") },
        { QStringLiteral("12,5"), QStringLiteral("12,5"), 12.5, QStringLiteral("12,50") },
        { QStringLiteral("abc"), QStringLiteral("0"), 0, QString() },
        { QStringLiteral("10.5"), QStringLiteral("0"), 0, QString() }, // a point is not the separator
        { QStringLiteral("1.000"), QStringLiteral("0"), 0, QString() }, // nor a grouping mark
        { QString(), QStringLiteral("0"), 0, QString() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        // Cover 0 keeps the cover line out, so the only possible fee line is the service.
        WriteLines(setupPath(), SetupLines(c.line, QStringLiteral("0")));
        const BillSettings s = read();
        EXPECT_EQ(s.serviceText, c.text);
        EXPECT_EQ(s.servicePercent, c.percent);
        const QStringList expected = c.fee.isEmpty()
            ? QStringList()
            : QStringList { LabelValueLine(QStringLiteral("Taxa de servico"), c.fee) };
        EXPECT_EQ(feeLines(s), expected);
    }
}

TEST_F(BillSettingsReaderTest, CoverLine)
{
    struct Case {
        QString line;
        QString text;
        double perPerson;
        QString cover; // for two people; empty: no cover line
    };
    // Unlike the service, the cover text is rewritten with two decimals. Anything that rounds to
    // 0,00, or does not parse, becomes "0" and prints no line. Worked case: 1,236 per person for
    // two people is 2,472, printed as 2,47. Doubling the rounded 1,24 would have given 2,48.
    const QList<Case> cases = {
        { QStringLiteral("abc"), QStringLiteral("0"), 0, QString() },
        { QStringLiteral("0,001"), QStringLiteral("0"), 0, QString() },
        { QStringLiteral("-0,001"), QStringLiteral("0"), 0, QString() },
        { QStringLiteral("0"), QStringLiteral("0"), 0, QString() },
        { QStringLiteral("0,00"), QStringLiteral("0"), 0, QString() },
        { QString(), QStringLiteral("0"), 0, QString() },
        // Rounds to one cent in the text; the charge uses the number unrounded.
        { QStringLiteral("0,005"), QStringLiteral("0,01"), 0.005, QStringLiteral("0,01") },
        { QStringLiteral("2,5"), QStringLiteral("2,50"), 2.5, QStringLiteral("5,00") },
        { QStringLiteral(" 3 "), QStringLiteral("3,00"), 3, QStringLiteral("6,00") },
        { QStringLiteral("1,236"), QStringLiteral("1,24"), 1.236, QStringLiteral("2,47") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        WriteLines(setupPath(), SetupLines(QStringLiteral("0"), c.line));
        const BillSettings s = read(QStringLiteral("2"));
        EXPECT_EQ(s.coverText, c.text);
        // The per-person number is only checked where a cover prints. For the cases whose text
        // falls to "0", the test leaves it free.
        if (!c.cover.isEmpty()) {
            EXPECT_EQ(s.coverPerPerson, c.perPerson);
        }
        const QStringList expected = c.cover.isEmpty()
            ? QStringList()
            : QStringList { LabelValueLine(QStringLiteral("Couvert"), c.cover) };
        EXPECT_EQ(feeLines(s), expected);
    }
}

TEST_F(BillSettingsReaderTest, PeopleCount)
{
    struct Case {
        QString quant;
        QString text;
        double people;
    };
    // Empty, zero or unparsable counts become "1" and 1. Otherwise the request's text is kept as
    // given, leading space and fractions included.
    const QList<Case> cases = {
        { QString(), QStringLiteral("1"), 1 },
        { QStringLiteral("0"), QStringLiteral("1"), 1 },
        { QStringLiteral("0,00"), QStringLiteral("1"), 1 },
        { QStringLiteral("abc"), QStringLiteral("1"), 1 },
        { QStringLiteral("3"), QStringLiteral("3"), 3 },
        { QStringLiteral("2,5"), QStringLiteral("2,5"), 2.5 },
        { QStringLiteral(" 4"), QStringLiteral(" 4"), 4 },
    };
    // Written once: only the request's count changes between cases.
    WriteLines(setupPath(), SetupLines(QStringLiteral("0"), QStringLiteral("0")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quant.toStdString());
        const BillSettings s = read(c.quant);
        EXPECT_EQ(s.peopleText, c.text);
        EXPECT_EQ(s.people, c.people);
    }

    // The bill labels the share with the corrected count, so an unreadable count gives a
    // one-person share equal to the whole 30,00.
    BillInput in;
    in.settings = read(QStringLiteral("abc"));
    in.items = { BillItem { QStringLiteral("1"), QStringLiteral("ITEM"), 30.0, 1 } };
    EXPECT_TRUE(BuildConferenceBill(in, m_rs).contains(
        LabelValueLine(QStringLiteral("Desp p/Pessoas [1]"), QStringLiteral("30,00"))));
}

TEST_F(BillSettingsReaderTest, FontSize)
{
    struct Case {
        QString line0;
        int size;
    };
    // Only the first line of fonte.INI counts; the "12" on the second is ignored. A leading space
    // is accepted but a trailing one is not, and any refused value gives the size 7.
    const QList<Case> cases = {
        { QStringLiteral("9"), 9 },
        { QStringLiteral(" 9"), 9 },
        { QStringLiteral("9 "), 7 },
        { QStringLiteral("abc"), 7 },
        { QString(), 7 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line0.toStdString());
        WriteLines(fontePath(), { c.line0, QStringLiteral("12") });
        EXPECT_EQ(read().fontSize, c.size);
    }

    // Read afresh every time: a removed file does not leave the last size.
    WriteLines(fontePath(), { QStringLiteral("11") });
    EXPECT_EQ(read().fontSize, 11);
    ASSERT_TRUE(QFile::remove(fontePath()));
    // Once the file is gone the size goes back to 7 rather than staying at the 11 last read.
    EXPECT_EQ(read().fontSize, 7);
}

TEST_F(BillSettingsReaderTest, MissingSetupFromTheStart)
{
    // No setup file ever read: amounts read "0", labels, control code and footers are empty, and
    // the font is 7.
    const BillSettings s = read();
    EXPECT_EQ(s.serviceText, QStringLiteral("0"));
    EXPECT_EQ(s.coverText, QStringLiteral("0"));
    EXPECT_TRUE(s.serviceLabel.isEmpty());
    EXPECT_TRUE(s.coverLabel.isEmpty());
    EXPECT_TRUE(s.controlCode.isEmpty());
    EXPECT_TRUE(s.footer1.isEmpty());
    EXPECT_TRUE(s.footer2.isEmpty());
    EXPECT_EQ(s.fontSize, 7);
    EXPECT_EQ(feeLines(s), QStringList());
    // An empty control code gives no printer control line.
    EXPECT_TRUE(BillControlLine(s.controlCode).isEmpty());
}

TEST_F(BillSettingsReaderTest, LinesReadAsStoredAndKeptWhenFileGoes)
{
    QStringList lines = SetupLines(QStringLiteral("10"), QStringLiteral("2"));
    lines[0] = QStringLiteral("  Servico  ");
    WriteLines(setupPath(), lines);
    BillSettings s = read();
    EXPECT_EQ(s.serviceLabel, QStringLiteral("  Servico  "));
    EXPECT_EQ(s.coverLabel, QStringLiteral("Couvert"));
    EXPECT_EQ(s.controlCode, QStringLiteral("1"));
    EXPECT_EQ(s.footer1, QStringLiteral("Obrigado"));
    EXPECT_EQ(s.footer2, QStringLiteral(" Volte sempre "));
    EXPECT_EQ(s.serviceText, QStringLiteral("10"));
    // The cover text is rewritten with cents ("2" to "2,00"), while the service text stays as
    // written.
    EXPECT_EQ(s.coverText, QStringLiteral("2,00"));

    // Without the file: no fees, but labels, control code and footers as last read.
    ASSERT_TRUE(QFile::remove(setupPath()));
    s = read();
    // Amounts fall back to "0" as with a missing file, yet the text lines below keep their
    // last-read values.
    EXPECT_EQ(s.serviceText, QStringLiteral("0"));
    EXPECT_EQ(s.coverText, QStringLiteral("0"));
    EXPECT_EQ(s.serviceLabel, QStringLiteral("  Servico  "));
    EXPECT_EQ(s.controlCode, QStringLiteral("1"));
    EXPECT_EQ(s.footer1, QStringLiteral("Obrigado"));
    EXPECT_EQ(s.footer2, QStringLiteral(" Volte sempre "));
    EXPECT_EQ(feeLines(s), QStringList());

    // A shorter file replaces every line: the lines it lacks read empty.
    WriteLines(setupPath(), { QStringLiteral("Taxa"), QStringLiteral("5") });
    s = read();
    // Lines past the end of the new file read as empty strings, not as the values from the earlier
    // file.
    EXPECT_EQ(s.serviceText, QStringLiteral("5"));
    EXPECT_EQ(s.coverText, QStringLiteral("0"));
    EXPECT_TRUE(s.controlCode.isEmpty());
    EXPECT_TRUE(s.footer1.isEmpty());
    EXPECT_TRUE(s.coverLabel.isEmpty());
}

// setup.INI and fonte.INI replaced by what no settings file is: the bill keeps
// every value last read (fees included), each refusal told by file name, and
// nothing waits on a pipe or fills memory from a device.
TEST_F(BillSettingsReaderTest, RefusedFilesKeepTheValuesLastReadAndAreTold)
{
    // Service 10, cover 2 and font 9 are the values every refused read below must keep.
    WriteLines(setupPath(), SetupLines(QStringLiteral("10"), QStringLiteral("2")));
    WriteLines(fontePath(), { QStringLiteral("9") });
    QStringList notices;
    // Collects each notice so the test can check that a refusal was reported by file name.
    const SettingsNotice notice = [&](const QString& n) { notices.append(n); };
    const auto readTold
        = [&] { return m_reader.forRequest(setupPath(), fontePath(), QStringLiteral("2"), m_rs, notice); };
    // A first good read, so the reader has values to keep when the files are later refused.
    ASSERT_EQ(readTold().fontSize, 9);

    // Removes the current file first so that make() can create a link, pipe or large file in its
    // place.
    const auto replace = [](const QString& p, const std::function<void()>& make) {
        ASSERT_TRUE(QFile::remove(p));
        make();
    };
    // mkfifo needs the path in the platform's native encoding.
    const QByteArray fonteNative = QFile::encodeName(fontePath());
    const struct {
        const char* what;
        std::function<void()> make;
        QString setupNotice;
    } cases[] = {
        { "setup.INI a link to /dev/zero, fonte.INI a pipe",
            [&] {
                replace(
                    setupPath(), [&] { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), setupPath())); });
                // fonte.INI stays a pipe in the second case too, so its font size of 9 there is
                // also a kept value.
                replace(fontePath(), [&] { ASSERT_EQ(::mkfifo(fonteNative.constData(), 0600), 0); });
            },
            QStringLiteral(
                "setup.INI: não é um arquivo comum; arquivo ignorado, valem os valores lidos antes") },
        { "setup.INI of 100 MB",
            [&] {
                replace(setupPath(), [&] {
                    QFile f(setupPath());
                    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                    // 100 × 1024 × 1024 = 104857600 bytes, the figure the expected notice quotes
                    // against the 1048576-byte limit.
                    ASSERT_TRUE(f.resize(100LL * 1024 * 1024));
                });
            },
            QStringLiteral("setup.INI: tem 104857600 bytes, mais que o limite de 1048576; arquivo ignorado, "
                           "valem os valores lidos antes") },
    };
    // The cases run in order on the files the previous case left.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        // Cleared after make() so only this read's notices are checked.
        notices.clear();
        const BillSettings s = readTold();
        EXPECT_EQ(s.serviceText, QStringLiteral("10"));
        EXPECT_EQ(s.coverText, QStringLiteral("2,00"));
        EXPECT_EQ(s.serviceLabel, QStringLiteral("Taxa de servico"));
        EXPECT_EQ(s.footer1, QStringLiteral("Obrigado"));
        EXPECT_EQ(s.fontSize, 9);
        // contains rather than equality, because the refused fonte.INI adds a notice of its own.
        EXPECT_TRUE(notices.contains(c.setupNotice)) << notices.join('\n').toStdString();
    }

    // A reader that never read them gets what missing files give.
    BillSettingsReader fresh;
    notices.clear();
    const BillSettings s = fresh.forRequest(setupPath(), fontePath(), QStringLiteral("2"), m_rs, notice);
    EXPECT_EQ(s.serviceText, QStringLiteral("0"));
    EXPECT_TRUE(s.serviceLabel.isEmpty());
    EXPECT_EQ(s.fontSize, 7);
    // One notice for each refused file.
    EXPECT_EQ(notices.size(), 2) << notices.join('\n').toStdString();
}

TEST_F(BillSettingsReaderTest, SettingsFolderFiles)
{
    // isNull tells an unset variable apart from one set to an empty value, so the restore below
    // puts back exactly what was there.
    const QByteArray saved = qgetenv("KAVRIN_DIR");
    qputenv("KAVRIN_DIR", m_dir.path().toLocal8Bit());
    // Names as another program may have written them, in other letter case.
    WriteLines(
        m_dir.filePath(QStringLiteral("SETUP.ini")), SetupLines(QStringLiteral("10"), QStringLiteral("0")));
    WriteLines(m_dir.filePath(QStringLiteral("Fonte.ini")), { QStringLiteral("10") });
    // This overload takes no paths; it finds the files in the folder the environment variable
    // names. The mixed letter case of the names shows the lookup ignores case.
    const BillSettings s = m_reader.forRequest(QStringLiteral("2"), m_rs);
    // Restored right after the read so later tests in the same process see the variable as before.
    if (saved.isNull())
        qunsetenv("KAVRIN_DIR");
    else
        qputenv("KAVRIN_DIR", saved);
    EXPECT_EQ(s.serviceText, QStringLiteral("10"));
    EXPECT_EQ(s.fontSize, 10);
}

TEST_F(BillSettingsReaderTest, AmountsTooLargeToPrintCountAsNotANumberAndAreTold)
{
    const auto refused = [](int line, const char* what, const char* value) {
        return QStringLiteral(
            "setup.INI, linha %1: %2 %3 fora do limite de 999999999; tratado como não numérico")
            .arg(QString::number(line), QString::fromUtf8(what), QString::fromLatin1(value));
    };
    struct Case {
        QString service;
        QString cover;
        QString serviceText;
        QString coverText;
        QStringList notices;
    };
    // The limit is 999999999 either way in sign. Exponent forms are accepted: "1e2" keeps its
    // text, and "2,5e1" becomes 25,00. A value quoted in a notice is cut to twenty characters
    // followed by "...", as the sixty-nines case shows.
    const QList<Case> cases = {
        { QStringLiteral("1e308"), QStringLiteral("1e300"), QStringLiteral("0"), QStringLiteral("0"),
            { refused(2, "percentual de serviço", "1e308"), refused(3, "couvert", "1e300") } },
        // Too large even for a double: it would read as infinite.
        { QStringLiteral("1e400"), QStringLiteral("-1E+999"), QStringLiteral("0"), QStringLiteral("0"),
            { refused(2, "percentual de serviço", "1e400"), refused(3, "couvert", "-1E+999") } },
        { QStringLiteral("1000000000"), QStringLiteral("-1000000000"), QStringLiteral("0"),
            QStringLiteral("0"),
            { refused(2, "percentual de serviço", "1000000000"), refused(3, "couvert", "-1000000000") } },
        { QStringLiteral(" 999999999 "), QStringLiteral("999999999,99"), QStringLiteral(" 999999999 "),
            QStringLiteral("999999999,99"), {} },
        { QStringLiteral("1e2"), QStringLiteral("2,5e1"), QStringLiteral("1e2"), QStringLiteral("25,00"),
            {} },
        // Too small to tell from zero is no number, as before, and not told.
        { QStringLiteral("1e-400"), QStringLiteral("abc"), QStringLiteral("0"), QStringLiteral("0"), {} },
        { QString(60, QLatin1Char('9')), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
            { refused(2, "percentual de serviço", "99999999999999999999...") } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.service.toStdString());
        WriteLines(setupPath(), SetupLines(c.service, c.cover));
        QStringList notices;
        const BillSettings s = m_reader.forRequest(setupPath(), fontePath(), QStringLiteral("2"), m_rs,
            [&](const QString& n) { notices.append(n); });
        EXPECT_EQ(s.serviceText, c.serviceText);
        EXPECT_EQ(s.coverText, c.coverText);
        EXPECT_EQ(notices, c.notices);
        // Whatever the amounts, no fee line may be wider than 36 characters.
        for (const QString& line : feeLines(s))
            EXPECT_LE(line.size(), 36) << line.toStdString();
    }
}

TEST_F(BillSettingsReaderTest, PrintedLabelsAndFootersAreCutToTheBillWidth)
{
    // Labels are cut to 36 characters and footers to 37. Each cut is reported with its line number
    // counted from one, except where the line would not print.
    const QString longLabel = QStringLiteral("Taxa de servico opcional de dez por cento"); // 41
    QStringList lines = SetupLines(QStringLiteral("10"), QStringLiteral("0"));
    lines[0] = longLabel;
    lines[22] = longLabel; // no cover: not printed, cut without a word
    lines[10] = QStringLiteral("  Obrigado pela visita, volte sempre!  "); // 39
    // Fifty spaces come back as 37 spaces with no notice, since a blank footer is not printed.
    lines[11] = QString(50, QLatin1Char(' ')); // blank: not printed
    WriteLines(setupPath(), lines);
    QStringList notices;
    const BillSettings s = m_reader.forRequest(
        setupPath(), fontePath(), QStringLiteral("2"), m_rs, [&](const QString& n) { notices.append(n); });
    EXPECT_EQ(s.serviceLabel, longLabel.left(36));
    EXPECT_EQ(s.coverLabel, longLabel.left(36));
    // The 39-character footer loses only its two trailing spaces when cut to 37.
    EXPECT_EQ(s.footer1, QStringLiteral("  Obrigado pela visita, volte sempre!"));
    EXPECT_EQ(s.footer2, QString(37, QLatin1Char(' ')));
    EXPECT_EQ(notices,
        QStringList({ QStringLiteral(
                          "setup.INI, linha 1: rótulo da taxa de serviço com 41 caracteres; impressos só "
                          "os primeiros 36"),
            QStringLiteral(
                "setup.INI, linha 11: rodapé da conta com 39 caracteres; impressos só os primeiros 37") }));

    // Lines that fit are kept as read, blanks included.
    WriteLines(setupPath(), SetupLines(QStringLiteral("10"), QStringLiteral("2")));
    notices.clear();
    // A setup whose lines all fit gives no notices at all.
    const BillSettings fitting = m_reader.forRequest(
        setupPath(), fontePath(), QStringLiteral("2"), m_rs, [&](const QString& n) { notices.append(n); });
    EXPECT_EQ(fitting.footer2, QStringLiteral(" Volte sempre "));
    EXPECT_TRUE(notices.isEmpty()) << notices.join(QLatin1Char('\n')).toStdString();
}

TEST_F(BillSettingsReaderTest, AbsurdSettingsStillGiveABillWithinItsWidth)
{
    // Lines of 200,000 characters (the file just under the size limit),
    // amounts of hundreds of digits, a font size that prints blank pages.
    const QString huge(200 * 1000, QLatin1Char('Z'));
    QStringList lines = SetupLines(QStringLiteral("1e308"), QStringLiteral("1e300"));
    lines[0] = huge;
    lines[10] = huge;
    lines[11] = huge;
    lines[22] = huge;
    WriteLines(setupPath(), lines);
    // The largest int: outside the 4 to 72 point range, so 7 is used and reported.
    WriteLines(fontePath(), { QStringLiteral("2147483647") });
    QStringList notices;
    BillSettings s = m_reader.forRequest(
        setupPath(), fontePath(), QStringLiteral("3"), m_rs, [&](const QString& n) { notices.append(n); });
    EXPECT_EQ(s.fontSize, 7);
    EXPECT_TRUE(notices.contains(QStringLiteral("fonte.INI, linha 1: tamanho de fonte 2147483647 fora do "
                                                "intervalo de 4 a 72 pontos; usado o tamanho 7")))
        << notices.join(QLatin1Char('\n')).toStdString();
    // Notices stay short even when the refused lines are 200,000 characters long.
    for (const QString& notice : notices)
        EXPECT_LT(notice.size(), 200);

    // With the service applying (a sane percentage) the huge label is printed
    // too.
    lines[1] = QStringLiteral("10");
    WriteLines(setupPath(), lines);
    s = m_reader.forRequest(setupPath(), fontePath(), QStringLiteral("3"), m_rs);
    BillInput in;
    in.mesa = QStringLiteral("5");
    in.items = { BillItem { QStringLiteral("1"), QStringLiteral("ITEM"), 100.0, 1 } };
    in.settings = s;
    in.establishmentName = huge.left(40);
    in.now = QDateTime(QDate(2024, 12, 9), QTime(21, 5, 33));
    const QStringList bill = BuildConferenceBill(in, m_rs);
    EXPECT_TRUE(bill.contains(LabelValueLine(QString(36, QLatin1Char('Z')), QStringLiteral("10,00"))))
        << bill.join(QLatin1Char('\n')).toStdString();
    // Every bill line stays within 40 characters, whatever the settings hold.
    for (const QString& line : bill)
        EXPECT_LE(line.size(), 40) << line.left(60).toStdString();
    EXPECT_TRUE(bill.contains(QString(37, QLatin1Char('Z'))));
}
