/*
 * Tests the kitchen ticket builder by comparing the exact printed lines against expected ones.
 * Most tests build a KitchenTicketInput, often through OneItemInput with a fixed moment, pass it
 * to BuildKitchenTicket with Brazilian regional settings, and inspect either the whole ticket or
 * one slice of it. The layout the slices rely on is ten header lines, then one block per item,
 * then a hyphen rule and empty feed lines. Each item block holds a quantity/code line, a
 * 35-character name line, any complement lines and a spaced rule. CentredEstablishmentName,
 * ComplementLines and KitchenFontSize are also called directly and checked case by case.
 */
#include <gtest/gtest.h>

#include "relay/KitchenTicket.h"
#include "text/RegionalSettings.h"

namespace {

// The 37-hyphen rule appears in the header and again after the last item block; FeedLines uses
// lastIndexOf to find the closing one.
const QString kHyphens(37, QLatin1Char('-'));
// The equals rule appears above and below the column heading line.
const QString kEquals(37, QLatin1Char('='));
// The spaced rule closes every item block, so OnlyBlock can find the end of a block by searching
// for it.
const QString kItemRule = QStringLiteral("- - - - - - - - - - - - - - - - - - -");
// Title, name, hyphens, table, waiter, date-time, equals, column heading, equals and one empty
// line make the ten lines before the first item.
const int kHeaderLines = 10;

// A fixed moment keeps the date-time header line the same on every run, so whole tickets can be
// compared.
QDateTime FixedMoment()
{
    return QDateTime(QDate(2024, 12, 9), QTime(21, 5, 33));
}

// Feed text "0" gives exactly one empty feed line (see FeedLines), which keeps the tail short in
// tests that look elsewhere.
KitchenTicketInput OneItemInput(const TicketItem& item)
{
    KitchenTicketInput in;
    in.tableKey = QStringLiteral("000012");
    in.waiterName = QStringLiteral("ANA");
    in.items = { item };
    in.establishmentName = QStringLiteral("BAR");
    in.feedLinesText = QStringLiteral("0");
    in.now = FixedMoment();
    return in;
}

// The lines of the only item block of a ticket: from the line after the header
// up to the spaced rule that ends the block.
QStringList OnlyBlock(const QStringList& ticket)
{
    // The search starts at kHeaderLines so that only rules after the header are considered.
    const qsizetype end = ticket.indexOf(kItemRule, kHeaderLines);
    // With the rule at index 13, mid(10, 13 - 10 + 1) returns indices 10 to 13, so the rule itself
    // is the block's last line.
    return ticket.mid(kHeaderLines, end - kHeaderLines + 1);
}

// texto defaults to a null string, which ComplementLines turns into no lines.
TicketItem Item(double quant, const QString& codigo, const QString& nomep, const QString& texto = QString())
{
    return TicketItem { quant, codigo, nomep, texto };
}

} // namespace

TEST(KitchenTicket, WholeTicketLineByLine)
{
    KitchenTicketInput in;
    in.tableKey = QStringLiteral("000012");
    in.waiterName = QStringLiteral("JOAO");
    in.establishmentName = QStringLiteral("BAR DO EXEMPLO");
    // Feed text "2" gives three empty lines at the end of the ticket, as the expected list shows.
    in.feedLinesText = QStringLiteral("2");
    in.now = FixedMoment();
    in.items = {
        Item(2, QStringLiteral("101"), QStringLiteral("Chopp 300ml"), QStringLiteral("sem gelo")),
        Item(1.5, QStringLiteral("205"), QStringLiteral("Porção de fritas"),
            QStringLiteral("** Sem complemento **")),
        Item(2, QStringLiteral("101"), QStringLiteral("Chopp 300ml"), QStringLiteral("sem gelo")),
    };

    // Quantity is padded to five columns plus one blank before the code, and the name line is
    // padded to 35. The "** Sem complemento **" text prints no line, and only plain letters are
    // capitalised, so the accented letters keep their case.
    const QStringList expected = {
        QStringLiteral("*******  Controle Cozinha  ********"),
        QStringLiteral("           BAR DO EXEMPLO"),
        kHyphens,
        QStringLiteral("COMANDA/MESA.:000012"),
        QStringLiteral("Garcom :JOAO"),
        QStringLiteral("09/12/2024 - 21:05:33"),
        kEquals,
        QStringLiteral("QTD  COD  DESCRICAO   "),
        kEquals,
        QString(),
        QStringLiteral("2     101"),
        QStringLiteral("CHOPP 300ML                        "),
        QStringLiteral("sem gelo"),
        kItemRule,
        QStringLiteral("1,5   205"),
        QStringLiteral("PORçãO DE FRITAS                   "),
        kItemRule,
        // Equal items are never merged on the kitchen ticket.
        QStringLiteral("2     101"),
        QStringLiteral("CHOPP 300ML                        "),
        QStringLiteral("sem gelo"),
        kItemRule,
        kHyphens,
        QString(),
        QString(),
        QString(),
    };
    // Comparing the whole list checks line order and line count, not just content.
    EXPECT_EQ(BuildKitchenTicket(in, RegionalSettings::brazilian()), expected);
}

TEST(KitchenTicket, NoItemsStillHasHeaderRuleAndFeed)
{
    // The item is cleared right away, so only the header, the closing rule and the single feed
    // line from "0" remain.
    KitchenTicketInput in = OneItemInput(TicketItem {});
    in.items.clear();
    const QStringList ticket = BuildKitchenTicket(in, RegionalSettings::brazilian());
    ASSERT_EQ(ticket.size(), kHeaderLines + 2);
    EXPECT_EQ(ticket.at(kHeaderLines), kHyphens);
    EXPECT_EQ(ticket.at(kHeaderLines + 1), QString());
}

TEST(KitchenTicket, CentresEstablishmentName)
{
    // blanks is the number of leading spaces expected before the name as given.
    struct Case {
        QString name;
        int blanks;
    };
    // From these cases, blanks is 18 minus half the trimmed length rounded up, never below zero.
    // For example, 34 letters give 18 - 17 = 1 blank and 50 give 0; "BAR   " trims to 3, giving 18
    // - 2 = 16.
    const QList<Case> cases = {
        { QString(), 18 },
        { QStringLiteral("ABCDE"), 15 }, // half of 5 rounds up to 3
        { QStringLiteral("ABCDEF"), 15 },
        { QString(33, QLatin1Char('N')), 1 },
        { QString(34, QLatin1Char('N')), 1 },
        { QString(35, QLatin1Char('N')), 0 },
        { QString(50, QLatin1Char('N')), 0 },
        // Centred by the trimmed length, printed with its own blanks.
        { QStringLiteral("BAR   "), 16 },
        { QStringLiteral("  BAR"), 16 },
        { QStringLiteral("      "), 18 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString expected = QString(c.blanks, QLatin1Char(' ')) + c.name;
        EXPECT_EQ(CentredEstablishmentName(c.name), expected);

        KitchenTicketInput in = OneItemInput(Item(1, QStringLiteral("1"), QStringLiteral("X")));
        in.establishmentName = c.name;
        EXPECT_EQ(BuildKitchenTicket(in, RegionalSettings::brazilian()).at(1), expected);
    }
}

TEST(KitchenTicket, QuantityColumnIsFiveCharacters)
{
    struct Case {
        double quant;
        QString line;
    };
    // Quantities are rounded to two decimals, so 0.125 shows as 0,13. The text is then cut to five
    // characters, so 12345.67 and 123456 both print as 12345, and the blank before the code is
    // always kept.
    const QList<Case> cases = {
        { 2, QStringLiteral("2     101") },
        { 1.5, QStringLiteral("1,5   101") },
        { 0.125, QStringLiteral("0,13  101") },
        { 0.3333, QStringLiteral("0,33  101") },
        { 12345.67, QStringLiteral("12345 101") },
        { 123456, QStringLiteral("12345 101") },
        { -1, QStringLiteral("-1    101") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quant);
        const QStringList block = OnlyBlock(
            BuildKitchenTicket(OneItemInput(Item(c.quant, QStringLiteral("101"), QStringLiteral("X"))),
                RegionalSettings::brazilian()));
        EXPECT_EQ(block.at(0), c.line);
    }
}

TEST(KitchenTicket, QuantityUsesRegionalSeparator)
{
    RegionalSettings rs = RegionalSettings::brazilian();
    // Only the separator is changed, to show that the quantity takes it from the settings passed
    // in rather than from a fixed comma.
    rs.decimalSeparator = QLatin1Char('.');
    const QStringList block = OnlyBlock(
        BuildKitchenTicket(OneItemInput(Item(1.5, QStringLiteral("7"), QStringLiteral("X"))), rs));
    EXPECT_EQ(block.at(0), QStringLiteral("1.5   7"));
}

TEST(KitchenTicket, ProductNameFittedAndOnlyPlainLettersCapitalised)
{
    struct Case {
        QString nomep;
        QString line;
    };
    // Only a to z are raised to capitals: ç, á, ô and ñ stay as typed. The name is padded or cut
    // to 35 characters, so a 42-character name keeps its first 35, including the trailing blank.
    const QList<Case> cases = {
        { QStringLiteral("Coca"), QStringLiteral("COCA                               ") },
        { QString(), QString(35, QLatin1Char(' ')) },
        { QStringLiteral("açaí d'água com côco"), QStringLiteral("AçAí D'áGUA COM CôCO               ") },
        { QStringLiteral("Porcao de batata frita com cheddar e bacon"),
            QStringLiteral("PORCAO DE BATATA FRITA COM CHEDDAR ") },
        { QStringLiteral("x-salada 1/2 ñ"), QStringLiteral("X-SALADA 1/2 ñ                     ") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nomep.toStdString());
        const QStringList block = OnlyBlock(BuildKitchenTicket(
            OneItemInput(Item(1, QStringLiteral("1"), c.nomep)), RegionalSettings::brazilian()));
        EXPECT_EQ(block.at(1), c.line);
        EXPECT_EQ(block.at(1).size(), 35);
    }
}

TEST(KitchenTicket, ComplementLines)
{
    // Seventy characters with no blanks: 34 + 34 + 2, so three pieces are expected.
    const QString seventy
        = QString(34, QLatin1Char('a')) + QString(34, QLatin1Char('b')) + QStringLiteral("cc");
    struct Case {
        const char* name;
        QString texto;
        QStringList lines;
    };
    // Empty or blank text gives no lines, and so does the exact marker even with surrounding
    // blanks. A different case or a shortened marker is printed as text. Accents are stripped and
    // the apostrophe becomes a dot. The first piece keeps its blanks, while blanks around a later
    // cut are dropped.
    const QList<Case> cases = {
        { "empty", QString(), {} },
        { "blanks only", QStringLiteral("   \t "), {} },
        { "no complement marker", QStringLiteral("** Sem complemento **"), {} },
        { "marker with blanks", QStringLiteral("  ** Sem complemento **  "), {} },
        { "marker in capitals", QStringLiteral("** SEM COMPLEMENTO **"),
            { QStringLiteral("** SEM COMPLEMENTO **") } },
        { "marker cut short", QStringLiteral("** Sem complemento"),
            { QStringLiteral("** Sem complemento") } },
        { "cleaned", QStringLiteral("pão d'água"), { QStringLiteral("pao d.agua") } },
        { "untrimmed first piece", QStringLiteral("  bem passado  "), { QStringLiteral("  bem passado  ") } },
        { "seventy without blanks", seventy,
            { QString(34, QLatin1Char('a')), QString(34, QLatin1Char('b')), QStringLiteral("cc") } },
        { "blanks at the cut dropped", QString(34, QLatin1Char('a')) + QStringLiteral("    sem cebola   "),
            { QString(34, QLatin1Char('a')), QStringLiteral("sem cebola") } },
        { "exactly 34", QString(34, QLatin1Char('z')), { QString(34, QLatin1Char('z')) } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ComplementLines(c.texto), c.lines);
        const QStringList block = OnlyBlock(
            BuildKitchenTicket(OneItemInput(Item(1, QStringLiteral("1"), QStringLiteral("X"), c.texto)),
                RegionalSettings::brazilian()));
        // mid(2, size - 3) skips the quantity and name lines and the closing rule, leaving only
        // the complement lines.
        EXPECT_EQ(block.mid(2, block.size() - 3), c.lines);
        EXPECT_EQ(block.last(), kItemRule);
    }
}

TEST(KitchenTicket, ComplementStopsAfterCharacter289)
{
    QString texto;
    // The letters cycle A to Z with no blanks, so the join check below would catch lost, trimmed
    // or reordered characters.
    for (int i = 0; i < 400; ++i)
        texto.append(QChar(QLatin1Char('A').unicode() + i % 26));
    const QStringList lines = ComplementLines(texto);
    // 34 characters, then 255 more in pieces of 34: 7 full pieces and 17.
    ASSERT_EQ(lines.size(), 9);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(lines.at(i).size(), 34);
    EXPECT_EQ(lines.last().size(), 17);
    EXPECT_EQ(lines.join(QString()), texto.left(289));
}

TEST(KitchenTicket, FeedLines)
{
    struct Case {
        QString text;
        int emptyLines;
    };
    // From these cases, a whole number n gives n + 1 empty lines and a negative one gives none.
    // Text that does not parse as a whole number gives 5, and that includes a trailing blank but
    // not a leading one. The result is capped at 1000.
    const QList<Case> cases = {
        { QStringLiteral("0"), 1 },
        { QStringLiteral("7"), 8 },
        { QStringLiteral("-1"), 0 },
        { QStringLiteral("-20"), 0 },
        { QStringLiteral("abc"), 5 },
        { QString(), 5 },
        { QStringLiteral("2,5"), 5 },
        { QStringLiteral(" 3"), 4 },
        { QStringLiteral("3 "), 5 },
        { QStringLiteral("999"), 1000 },
        // A mistyped huge count is capped instead of exhausting memory.
        { QStringLiteral("2000000000"), 1000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        KitchenTicketInput in = OneItemInput(Item(1, QStringLiteral("1"), QStringLiteral("X")));
        in.feedLinesText = c.text;
        const QStringList ticket = BuildKitchenTicket(in, RegionalSettings::brazilian());
        // The last hyphen rule is the closing one, and the line before it must be the last item's
        // spaced rule, so everything after it is feed.
        const qsizetype rule = ticket.lastIndexOf(kHyphens);
        ASSERT_EQ(ticket.at(rule - 1), kItemRule);
        const QStringList feed = ticket.mid(rule + 1);
        EXPECT_EQ(feed, QStringList(c.emptyLines, QString()));
    }
}

TEST(KitchenTicket, FontSizeFromLine13)
{
    struct Case {
        QString line13;
        int size;
    };
    // The size is taken from index 13. A leading blank is accepted, but a trailing blank or a
    // fraction falls back to 7.
    const QList<Case> cases = {
        { QStringLiteral("9"), 9 },
        { QStringLiteral(" 12"), 12 },
        { QStringLiteral("12 "), 7 },
        { QStringLiteral("abc"), 7 },
        { QString(), 7 },
        { QStringLiteral("8,5"), 7 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line13.toStdString());
        LineList settings;
        // Thirteen filler lines occupy indices 0 to 12, and the "11" after the tested line shows
        // that the next line is not read.
        for (int i = 0; i < 13; ++i)
            settings.add(QStringLiteral("99"));
        settings.add(c.line13);
        settings.add(QStringLiteral("11"));
        EXPECT_EQ(KitchenFontSize(settings), c.size);
    }

    LineList shortFile;
    for (int i = 0; i < 10; ++i)
        shortFile.add(QStringLiteral("9"));
    // A file with fewer than fourteen lines, including an empty one, falls back to 7.
    EXPECT_EQ(KitchenFontSize(shortFile), 7);
    EXPECT_EQ(KitchenFontSize(LineList()), 7);
}

TEST(KitchenTicket, FontSizeOutOfRangeFallsBackToSevenAndIsTold)
{
    struct Case {
        QString line13;
        int size;
        QStringList notices;
    };
    const QList<Case> cases = {
        { QStringLiteral("4"), 4, {} },
        { QStringLiteral("72"), 72, {} },
        { QStringLiteral("2147483647"), 7,
            { QStringLiteral("ImpPalm.INI, linha 14: tamanho de fonte 2147483647 fora do intervalo de 4 a 72 "
                             "pontos; usado o tamanho 7") } },
        { QStringLiteral("3"), 7,
            { QStringLiteral("ImpPalm.INI, linha 14: tamanho de fonte 3 fora do intervalo de 4 a 72 pontos; "
                             "usado o tamanho 7") } },
        { QStringLiteral("abc"), 7, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line13.toStdString());
        LineList settings;
        for (int i = 0; i < 13; ++i)
            settings.add(QStringLiteral("99"));
        settings.add(c.line13);
        QStringList notices;
        EXPECT_EQ(KitchenFontSize(settings, [&](const QString& n) { notices.append(n); }), c.size);
        EXPECT_EQ(notices, c.notices);
        // The call without a callback must give the same size as the one with it.
        EXPECT_EQ(KitchenFontSize(settings), c.size);
    }
}
