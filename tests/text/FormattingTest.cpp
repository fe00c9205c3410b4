/*
 * Checks the number and text helpers behind bills and SQL against fixed expected strings, mostly
 * under Brazilian regional settings, whose decimal separator is the comma. The number tests pin
 * mask formatting, half-away-from-zero rounding of the stored double, sign handling near zero and
 * the absence of grouping. The text tests pin the 36-column bill lines: how labels, descriptions
 * and numbers share the width and which part gives way. Further tests cover SQL literals, the
 * cleaning of accents and control codes before printing, and reading numbers back, where
 * NumberText must produce text that ReadNumber accepts.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "text/Formatting.h"
#include "text/Windows1252.h"

namespace {

const RegionalSettings kBrazil = RegionalSettings::brazilian();

// Default settings with only the separator changed to a point, to show which behaviour follows the
// separator.
RegionalSettings pointSettings()
{
    RegionalSettings rs;
    rs.decimalSeparator = QLatin1Char('.');
    return rs;
}

QString blanks(int n)
{
    return QString(n, QLatin1Char(' '));
}

struct MaskCase {
    const char* mask;
    double value;
    const char* expected;
};

} // namespace

TEST(FormatNumber, MaskTable)
{
    // A "0" mask keeps no decimals and rounds half away from zero (2.5 gives 3, -1.5 gives -2).
    // Zeros pad without cutting (1234567 keeps seven digits), and the sign goes before the padding
    // ("-000002"). "#" places drop trailing zeros ("0,5" stays, "2,50" becomes "2,5"), while "0"
    // places keep them.
    const MaskCase cases[] = {
        { "0", 2, "2" },
        { "0", 2.5, "3" },
        { "0", 0.125, "0" },
        { "0", 1234.5678, "1235" },
        { "0", -1.5, "-2" },
        { "000000", 2, "000002" },
        { "000000", 2.5, "000003" },
        { "000000", 0.125, "000000" },
        { "000000", 1234.5678, "001235" },
        { "000000", -1.5, "-000002" },
        { "000000", 12, "000012" },
        { "000000", 1234567, "1234567" },
        { "0.##", 2, "2" },
        { "0.##", 2.5, "2,5" },
        { "0.##", 0.125, "0,13" },
        { "0.##", 1234.5678, "1234,57" },
        { "0.##", -1.5, "-1,5" },
        { "0.###", 2, "2" },
        { "0.###", 2.5, "2,5" },
        { "0.###", 0.125, "0,125" },
        { "0.###", 1234.5678, "1234,568" },
        { "0.###", -1.5, "-1,5" },
        { "0.000", 2, "2,000" },
        { "0.000", 2.5, "2,500" },
        { "0.000", 0.125, "0,125" },
        { "0.000", 1234.5678, "1234,568" },
        { "0.000", -1.5, "-1,500" },
    };
    for (const MaskCase& c : cases) {
        EXPECT_EQ(
            FormatNumber(QString::fromLatin1(c.mask), c.value, kBrazil), QString::fromLatin1(c.expected))
            << "mask " << c.mask << " value " << c.value;
    }

    // The four two-decimal masks of the bill write the same text.
    const double values[] = { 2, 2.5, 0.125, 1234.5678, -1.5 };
    const char* twoDecimals[] = { "2,00", "2,50", "0,13", "1234,57", "-1,50" };
    // Leading "#" places add no padding, so these masks write exactly what "0.00" writes.
    for (const char* mask : { "0.00", "#0.00", "####0.00", "######0.00" }) {
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(FormatNumber(QString::fromLatin1(mask), values[i], kBrazil),
                QString::fromLatin1(twoDecimals[i]))
                << "mask " << mask << " value " << values[i];
        }
    }
}

TEST(FormatNumber, RoundsTheStoredDoubleHalfAwayFromZero)
{
    // 1.005 and 2.675 are stored slightly below the half; 0.125 and 2.5 are exact.
    EXPECT_EQ(FormatNumber("0.00", 1.005, kBrazil), "1,00");
    EXPECT_EQ(FormatNumber("0.00", 2.675, kBrazil), "2,67");
    EXPECT_EQ(FormatNumber("0.00", -0.125, kBrazil), "-0,13");
    EXPECT_EQ(FormatNumber("0", 0.5, kBrazil), "1");
    EXPECT_EQ(FormatNumber("0", -0.5, kBrazil), "-1");
    EXPECT_EQ(FormatNumber("0", 3.5, kBrazil), "4");
    // 0.49999999999999994 is the largest double below one half.
    EXPECT_EQ(FormatNumber("0", 0.49999999999999994, kBrazil), "0");
    // Carries run through the integer part.
    EXPECT_EQ(FormatNumber("0.00", 9.995000001, kBrazil), "10,00");
    EXPECT_EQ(FormatNumber("000", 999.5, kBrazil), "1000");
    EXPECT_EQ(FormatNumber("0.##", 0.999, kBrazil), "1");
}

TEST(FormatNumber, NegativeValueRoundingToZeroHasNoSign)
{
    EXPECT_EQ(FormatNumber("0.00", -0.001, kBrazil), "0,00");
    EXPECT_EQ(FormatNumber("0", -0.4, kBrazil), "0");
    EXPECT_EQ(FormatNumber("0.##", -0.001, kBrazil), "0");
    EXPECT_EQ(FormatNumber("0.00", -0.0, kBrazil), "0,00");
    // -0.005 is stored slightly beyond -0.005, so it rounds away to -0,01 and keeps its sign.
    EXPECT_EQ(FormatNumber("0.00", -0.005, kBrazil), "-0,01");
}

TEST(FormatNumber, LargeAndTinyValuesAreWrittenInFull)
{
    // No exponent notation: 1e20 comes out as 21 digits, and the largest double as all 309 of its
    // integer digits.
    EXPECT_EQ(FormatNumber("0", 1e20, kBrazil), "100000000000000000000");
    EXPECT_EQ(FormatNumber("0.00", 12345678901.25, kBrazil), "12345678901,25");
    EXPECT_EQ(FormatNumber("0.000", std::numeric_limits<double>::denorm_min(), kBrazil), "0,000");
    EXPECT_EQ(FormatNumber("0", std::numeric_limits<double>::max(), kBrazil).size(), 309);
}

TEST(FormatNumber, UsesTheRegionalSeparatorWithoutGrouping)
{
    EXPECT_EQ(FormatNumber("0.00", 1234567.891, pointSettings()), "1234567.89");
    EXPECT_EQ(FormatNumber("0.00", 1234567.891, kBrazil), "1234567,89");
}

TEST(FormatFloatRight, PadsWithAtMostNineteenBlanksAndNeverCuts)
{
    // "12,50" has five characters, so width 8 adds three blanks; a wider text is kept whole.
    EXPECT_EQ(FormatFloatRight("####0.00", 8, 12.5, kBrazil), blanks(3) + "12,50");
    EXPECT_EQ(FormatFloatRight("####0.00", 8, 123456.78, kBrazil), "123456,78");
    // Width 40 would ask for 36 blanks but gets 19; width 23 also gives 19 (23 - 4).
    EXPECT_EQ(FormatFloatRight("0.00", 40, 1.5, kBrazil), blanks(19) + "1,50");
    EXPECT_EQ(FormatFloatRight("0.00", 23, 1.5, kBrazil), blanks(19) + "1,50");
    EXPECT_EQ(FormatFloatRight("0.00", 4, 1.5, kBrazil), "1,50");
    EXPECT_EQ(FormatFloatRight("0.00", 0, 1.5, kBrazil), "1,50");
    EXPECT_EQ(FormatFloatRight("0.00", -5, 1.5, kBrazil), "1,50");
    // "-7,25" has five characters, so width 12 adds seven blanks.
    EXPECT_EQ(FormatFloatRight("#0.00", 12, -7.25, kBrazil), blanks(7) + "-7,25");
}

TEST(FitText, PadsOrCutsToTheWidth)
{
    EXPECT_EQ(FitText("abc", 5), "abc  ");
    EXPECT_EQ(FitText("abcdef", 5), "abcde");
    EXPECT_EQ(FitText("", 3), "   ");
    EXPECT_EQ(FitText("abc", 0), "");
    EXPECT_EQ(FitText("abc", -2), "");
    // Width is counted in characters, so the four of "Maçã" get two blanks.
    EXPECT_EQ(FitText(QString::fromUtf8("Maçã"), 6), QString::fromUtf8("Maçã  "));
}

TEST(RepeatText, RepeatsOrGivesNothing)
{
    EXPECT_EQ(RepeatText(" ", 4), "    ");
    EXPECT_EQ(RepeatText("ab", 3), "ababab");
    EXPECT_EQ(RepeatText("ab", 0), "");
    EXPECT_EQ(RepeatText("ab", -1), "");
}

TEST(LabelValueLine, PutsTheValueFlushRightInColumn36)
{
    // The value is trimmed to "125,50" (6 characters) and the label gets the remaining 30 columns:
    // "Total" plus 25 blanks.
    const QString total = LabelValueLine("Total", blanks(5) + "125,50");
    EXPECT_EQ(total, "Total" + blanks(25) + "125,50");
    EXPECT_EQ(total.size(), 36);

    // The label trims to nothing, so the 13-character value gets 23 blanks in front.
    EXPECT_EQ(LabelValueLine(" ", "-------------"), blanks(23) + "-------------");

    // A label longer than the room left is cut; surrounding blanks and
    // control characters of both arguments are trimmed first.
    const QString longLabel = LabelValueLine("\t Taxa de servico do garcom sobre o consumo ", "12,34");
    // Beside "12,34" and the two separating blanks the label keeps 36 - 5 - 2 = 29 characters,
    // ending in "sob".
    EXPECT_EQ(longLabel, "Taxa de servico do garcom sob  12,34");
    EXPECT_EQ(longLabel.size(), 36);
}

TEST(LabelValueLine, LongValueKeepsOnlyTwoBlanksInFront)
{
    const QString value(40, QLatin1Char('9'));
    // The line then grows beyond 36 columns; no label character is left.
    EXPECT_EQ(LabelValueLine("Total", value), "  " + value);
    const QString value34(34, QLatin1Char('9'));
    EXPECT_EQ(LabelValueLine("Total", value34), "  " + value34);
    const QString value33(33, QLatin1Char('9'));
    // A 33-character value leaves 36 - 33 - 2 = 1 column, so only "T" of the label stays.
    EXPECT_EQ(LabelValueLine("Total", value33), "T  " + value33);
}

TEST(ItemLine, BuildsTheBillColumns)
{
    // The expected line splits into a description filling what is left, two blanks before the
    // quantity, the unit price right-aligned in 7 columns and the total in 8. Here that is 36 - 8
    // - 7 - 3 = 18 columns for "Refri lata 350" plus four blanks; the padding of the formatted
    // prices is not kept as passed.
    const QString refri = ItemLine("Refri lata 350", "2", FormatFloatRight("####0.00", 8, 5, kBrazil),
        FormatFloatRight("####0.00", 9, 10, kBrazil), kBrazil);
    EXPECT_EQ(
        refri, "Refri lata 350" + blanks(4) + blanks(2) + "2" + blanks(3) + "5,00" + blanks(3) + "10,00");
    EXPECT_EQ(refri.size(), 36);

    const QString porcao
        = ItemLine("Porcao de batata frita grande", "1,5", FormatFloatRight("####0.00", 8, 32.9, kBrazil),
            FormatFloatRight("####0.00", 9, 49.35, kBrazil), kBrazil);
    // The three-character quantity "1,5" leaves 36 - 8 - 7 - 5 = 16 columns, so the description is
    // cut to "Porcao de batata".
    EXPECT_EQ(porcao, "Porcao de batata" + blanks(2) + "1,5" + blanks(2) + "32,90" + blanks(3) + "49,35");
    EXPECT_EQ(porcao.size(), 36);
}

TEST(ItemLine, QuantityTextAndNumbersThatDoNotFit)
{
    // A quantity with a fraction keeps up to three decimals; a whole one none.
    EXPECT_TRUE(ItemLine("Chopp", " 3,0 ", "1,00", "3,00", kBrazil).endsWith("  3   1,00    3,00"));
    EXPECT_TRUE(ItemLine("Queijo", "0,3333", "10,00", "3,33", kBrazil).endsWith("  0,333  10,00    3,33"));

    // Numbers are never cut, the description gives way, down to nothing.
    const QString wide = ItemLine("Picanha", "1000", "12345678,00", "1234567890,00", kBrazil);
    // "12345678,00" (11) and "1234567890,00" (13) overflow their columns, and "  1000" takes 6,
    // leaving 36 - 13 - 11 - 6 = 6 columns: "Picanh".
    EXPECT_EQ(wide, "Picanh  100012345678,001234567890,00");
    const QString wider = ItemLine("Picanha", "100000", "123456789012,00", "1234567890123,00", kBrazil);
    // The numbers alone take 39 columns, so no description is left and the line is longer than 36.
    EXPECT_EQ(wider, "  100000123456789012,001234567890123,00");
}

TEST(ItemLine, ThrowsWhenAnArgumentIsNotANumber)
{
    // Quantity, price and total must each read as a number under the given settings; "2.00" fails
    // under the comma and passes under the point.
    EXPECT_THROW(ItemLine("x", "dois", "1,00", "2,00", kBrazil), ConversionError);
    EXPECT_THROW(ItemLine("x", "2", "", "2,00", kBrazil), ConversionError);
    EXPECT_THROW(ItemLine("x", "2", "1,00", "2.00", kBrazil), ConversionError);
    EXPECT_NO_THROW(ItemLine("x", "2", "1.00", "2.00", pointSettings()));
}

TEST(SqlDecimal, AlwaysAPointAndThreeDecimals)
{
    // SQL text always uses a point and three decimals, whatever the regional settings.
    EXPECT_EQ(SqlDecimal(2.5), "2.500");
    EXPECT_EQ(SqlDecimal(-0.25), "-0.250");
    EXPECT_EQ(SqlDecimal(1234567.25), "1234567.250");
    EXPECT_EQ(SqlDecimal(0), "0.000");
    EXPECT_EQ(SqlDecimal(0.0005), "0.001");
    // -0.0004 rounds to zero and loses its sign.
    EXPECT_EQ(SqlDecimal(-0.0004), "0.000");
    // The text does not depend on the comma settings the documents use.
    EXPECT_EQ(SqlDecimal(*ReadNumber("1,5", kBrazil)), "1.500");
}

TEST(SqlQuote, DoublesApostrophes)
{
    // Apostrophes are doubled inside the quotes, so "''" becomes six apostrophes.
    EXPECT_EQ(SqlQuote("O'Hara"), "'O''Hara'");
    EXPECT_EQ(SqlQuote(""), "''");
    EXPECT_EQ(SqlQuote("''"), "''''''");
    EXPECT_EQ(SqlQuote("000012"), "'000012'");
}

TEST(CleanText, ReplacesApostrophesAndAccentsKeepingLength)
{
    // Accented letters are replaced by their plain letter and apostrophes by a point, one
    // character for one, so column widths do not change. Letters with no replacement, such as û,
    // ý, ß, æ, ø and €, stay as they are.
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        { "Açaí d'água", "Acai d.agua" },
        { "Crème brûlée", "Creme brûlee" },
        { "çÇ", "cC" },
        { "û Û ý Ý", "û Û ý Ý" },
        { "ÀÉÎÕÜÑÿ", "AEIOUNy" },
        { "€ ß æ ø", "€ ß æ ø" },
        { "", "" },
    };
    for (const auto& c : cases) {
        const QString in = QString::fromUtf8(c.in);
        const QString out = CleanText(in);
        EXPECT_EQ(out, QString::fromUtf8(c.out)) << c.in;
        EXPECT_EQ(out.size(), in.size()) << c.in;
    }

    const QString source = QString::fromUtf8("àáâãäåçèéêëìíîïñòóôõöùüúÿÀÁÂÃÄÅÇÈÉÊËÌÍÎÏÑÒÓÔÕÖÙÜÚÇç");
    // Guards the test itself: the source must hold 51 characters, one for each letter of the
    // expected string.
    ASSERT_EQ(source.size(), 51);
    EXPECT_EQ(CleanText(source), "aaaaaaceeeeiiiinooooouuuyAAAAAACEEEEIIIINOOOOOUUUCc");
}

TEST(BlankControlCharacters, EveryControlCodeBecomesABlankKeepingLength)
{
    struct {
        QString in;
        QString out;
    } cases[] = {
        { QStringLiteral("sem\u001b@cebola"), QStringLiteral("sem @cebola") },
        { QStringLiteral("\u001dV\u0001corte"), QStringLiteral(" V corte") },
        { QStringLiteral("linha\r\nnova\tab\f"), QStringLiteral("linha  nova ab ") },
        { QStringLiteral("\u0000x\u0000"), QStringLiteral(" x ") },
        { QStringLiteral("apaga\u007f"), QStringLiteral("apaga ") },
        { QStringLiteral("a\u0081b\u008Dc\u008Fd\u0090e\u009D"), QStringLiteral("a b c d e ") },
        { QString(), QString() },
    };
    for (const auto& c : cases) {
        const QString out = BlankControlCharacters(c.in);
        EXPECT_EQ(out, c.out) << c.in.toStdString();
        EXPECT_EQ(out.size(), c.in.size()) << c.in.toStdString();
    }

    // Each of the 38 codes on its own, and everything printable left as it is:
    // the blank, ASCII from 0x20, Latin-1 and Windows-1252 letters and signs,
    // the other C1 codes (the printer's encoding turns them into "?") and a
    // surrogate pair.
    for (char16_t code = 0; code < 0x100; ++code) {
        const QString one { QChar(code) };
        // The 38 blanked codes are the 32 C0 codes, DEL and the five bytes that Windows-1252
        // leaves undefined; every other code below 0x100 is expected to stay unchanged.
        const bool control = code < 0x20 || code == 0x7F || code == 0x81 || code == 0x8D || code == 0x8F
            || code == 0x90 || code == 0x9D;
        EXPECT_EQ(BlankControlCharacters(one), control ? QStringLiteral(" ") : one) << int(code);
    }
    // Every byte of the code page: after blanking, none that a printer may
    // take as a command is left (C0, DEL, the five undefined bytes).
    QByteArray everyByte;
    for (int b = 0; b < 256; ++b)
        everyByte.append(static_cast<char>(b));
    // Decoding all 256 bytes, blanking and encoding again must still give 256 bytes, none of them
    // a control byte.
    const QByteArray sent = Windows1252::encode(BlankControlCharacters(Windows1252::decode(everyByte)));
    ASSERT_EQ(sent.size(), 256);
    for (int b = 0; b < 256; ++b) {
        const auto out = static_cast<unsigned char>(sent[b]);
        EXPECT_FALSE(out < 0x20 || out == 0x7F || out == 0x81 || out == 0x8D || out == 0x8F || out == 0x90
            || out == 0x9D)
            << "byte " << b << " reaches the printer as " << int(out);
    }
    // The C1 codes 0x80 and 0x9F are not blanked, and the surrogate pair of the emoji stays whole.
    const QString printable = QString::fromUtf8("Açaí d'água € ß ÿ \u0080\u009f ~ 😀");
    EXPECT_EQ(BlankControlCharacters(printable), printable);
}

TEST(TrimText, RemovesCodesUpTo32)
{
    // Every code up to 32 is stripped from both ends, but the inner blank of "a b" stays.
    EXPECT_EQ(TrimText(QString::fromLatin1("\t\r\n  a b \x01\x1f ")), "a b");
    EXPECT_EQ(TrimText("   "), "");
    // A no-break space (0xA0) is above 32 and is kept.
    EXPECT_EQ(TrimText(QString(QChar(0x00A0)) + "x"), QString(QChar(0x00A0)) + "x");
}

TEST(ReadNumber, AcceptsRegionalDecimalsOnly)
{
    struct {
        const char* text;
        double value;
    } good[] = {
        { "2", 2 },
        { " 1,5 ", 1.5 },
        { "-0,25", -0.25 },
        { "+3", 3 },
        { ",5", 0.5 },
        { "5,", 5 },
        { "1,5E2", 150 },
        { "1e-2", 0.01 },
        { "\t12,34\r\n", 12.34 },
        { "007", 7 },
    };
    for (const auto& c : good) {
        const auto v = ReadNumber(QString::fromLatin1(c.text), kBrazil);
        ASSERT_TRUE(v.has_value()) << c.text;
        EXPECT_DOUBLE_EQ(*v, c.value) << c.text;
    }

    // Rejected: the other separator, grouping ("1.000,50"), any trailing text, a lone sign,
    // separator or exponent, and a value that overflows a double ("1e999").
    for (const char* bad : { "", "  ", "1.5", "1,5,0", "1 5", "abc", "1,5x", "-", ",", "e5", "1e", "1e+",
             "$1F", "1.000,50", "1e999" }) {
        EXPECT_FALSE(ReadNumber(QString::fromLatin1(bad), kBrazil).has_value()) << bad;
    }

    // Under point settings the point is the separator and the comma is not.
    EXPECT_DOUBLE_EQ(*ReadNumber("1.5", pointSettings()), 1.5);
    EXPECT_FALSE(ReadNumber("1,5", pointSettings()).has_value());
}

TEST(NumberText, FifteenSignificantDigitsWithoutTrailingZeros)
{
    EXPECT_EQ(NumberText(2, kBrazil), "2");
    EXPECT_EQ(NumberText(1.5, kBrazil), "1,5");
    // Fifteen significant digits turn 0.1 + 0.2 (0.30000000000000004) into "0,3"; negative zero is
    // written "0".
    EXPECT_EQ(NumberText(1.0 / 3.0, kBrazil), "0,333333333333333");
    EXPECT_EQ(NumberText(0.1 + 0.2, kBrazil), "0,3");
    EXPECT_EQ(NumberText(-2.25, kBrazil), "-2,25");
    EXPECT_EQ(NumberText(0, kBrazil), "0");
    EXPECT_EQ(NumberText(-0.0, kBrazil), "0");
    EXPECT_EQ(NumberText(100, kBrazil), "100");
    EXPECT_EQ(NumberText(123456789012345.0, kBrazil), "123456789012345");
    EXPECT_EQ(NumberText(1.5, pointSettings()), "1.5");
    // Whatever it writes reads back.
    for (double v : { 2.0, 1.5, 1.0 / 3.0, 1e20, 1e-7, -12.5 }) {
        const auto back = ReadNumber(NumberText(v, kBrazil), kBrazil);
        ASSERT_TRUE(back.has_value()) << v;
        // Fifteen digits can lose the last bits of a double, so the round trip is compared with a
        // relative tolerance of 1e-14.
        EXPECT_NEAR(*back, v, std::fabs(v) * 1e-14) << v;
    }
}
