/*
 * Tests the conference bill that BuildConferenceBill lays out from a BillInput with the Brazilian
 * settings: the fixed header lines, item grouping and sort order, amount lines and fees, the
 * per-person share, footers and control characters. ItemLines and AmountLines cut the bill at its
 * rules, so each test compares only the part it is about. The grouping tests call BillGroupKey and
 * GroupBillItems directly to show how a key too long to store stops items from merging.
 */
#include <gtest/gtest.h>

#include "relay/ConferenceBill.h"
#include "text/Formatting.h"
#include "text/RegionalSettings.h"

namespace {

// Rules are 37 characters wide, the bill's full width.
const QString kHyphens(37, QLatin1Char('-'));
const QString kEquals(37, QLatin1Char('='));
const int kFirstItemLine = 13;

BillItem Item(const QString& codigo, const QString& nomep, double valor, double quant)
{
    return BillItem { codigo, nomep, valor, quant };
}

// 2 × 4,00 + 3 × 8,50 + 32,00 = 65,50. Adding the 10% service of 6,55 gives 72,05, and shared by
// three that is 24,0166…, printed as 24,02.
BillInput ExampleInput()
{
    BillInput in;
    in.mesa = QStringLiteral("12");
    in.waiterName = QStringLiteral("GARCOM A");
    in.header.hora = QStringLiteral("19:42:10");
    in.items = {
        Item(QStringLiteral("310"), QStringLiteral("AGUA MINERAL"), 4.0, 2),
        Item(QStringLiteral("101"), QStringLiteral("CHOPP 300ML"), 8.5, 3),
        Item(QStringLiteral("205"), QStringLiteral("PORCAO DE FRITAS"), 32.0, 1),
    };
    in.settings.serviceLabel = QStringLiteral("Taxa de servico 10%");
    in.settings.serviceText = QStringLiteral("10");
    in.settings.servicePercent = 10;
    in.settings.coverText = QStringLiteral("0");
    in.settings.peopleText = QStringLiteral("3");
    in.settings.people = 3;
    in.settings.footer1 = QStringLiteral("Obrigado pela visita");
    in.establishmentName = QStringLiteral("BAR DO EXEMPLO");
    in.now = QDateTime(QDate(2024, 12, 9), QTime(21, 5, 33));
    return in;
}

// One item of 100,00; no fee, no cover, one person, no footers.
BillInput PlainInput()
{
    // Starts from the example and blanks out the service, the count and the footer, leaving the
    // header fields, label and name.
    BillInput in = ExampleInput();
    in.items = { Item(QStringLiteral("1"), QStringLiteral("ITEM"), 100.0, 1) };
    in.settings.serviceText = QStringLiteral("0");
    in.settings.servicePercent = 0;
    in.settings.peopleText = QStringLiteral("1");
    in.settings.people = 1;
    in.settings.footer1.clear();
    return in;
}

QStringList Build(const BillInput& in)
{
    return BuildConferenceBill(in, RegionalSettings::brazilian());
}

QString Line(const QString& label, const QString& value)
{
    return LabelValueLine(label, value);
}

// The item lines: between the column heading's rule and the next rule.
QStringList ItemLines(const QStringList& bill)
{
    const qsizetype end = bill.indexOf(kEquals, kFirstItemLine);
    return bill.mid(kFirstItemLine, end - kFirstItemLine);
}

// The amount lines: after the rule that closes the items, up to the rule
// before the footers.
QStringList AmountLines(const QStringList& bill)
{
    const qsizetype begin = bill.indexOf(kEquals, kFirstItemLine) + 1;
    // The hyphen rule after the items is the one before the footers. The short rule between the
    // totals is padded by LabelValueLine, so it does not match.
    const qsizetype end = bill.indexOf(kHyphens, begin);
    return bill.mid(begin, end - begin);
}

} // namespace

TEST(ConferenceBill, ExampleBillLineByLine)
{
    // Items come out ordered by code (101, 205, 310), not in the order they were given.
    QStringList expected = {
        QStringLiteral("    SIMPLES CONFERENCIA DA CONTA"),
        QStringLiteral("        RELATORIO GERENCIAL"),
        QStringLiteral("******* Documento nao fiscal ********"),
        QStringLiteral("           Seja Bem Vindo"),
        QStringLiteral("           BAR DO EXEMPLO"),
        QStringLiteral("-------------------------------------"),
        QStringLiteral("Com/Mesa: 12"),
        QStringLiteral("Garcon....:GARCOM A"),
        QStringLiteral("Abertura  :19:42:10"),
        QStringLiteral("Fechamento:09/12/2024   21:05:33"),
        QStringLiteral("====================================="),
        QStringLiteral("DESCRICAO          QTD  VALOR  TOTAL"),
        QStringLiteral("====================================="),
        QStringLiteral("CHOPP 300ML         3   8,50   25,50"),
        QStringLiteral("PORCAO DE FRITAS    1  32,00   32,00"),
        QStringLiteral("AGUA MINERAL        2   4,00    8,00"),
        QStringLiteral("====================================="),
        QStringLiteral("Total                          65,50"),
        QStringLiteral("Taxa de servico 10%             6,55"),
        QStringLiteral("                       -------------"),
        QStringLiteral("Total                          72,05"),
        QString(),
        QString(),
        QStringLiteral("Desp p/Pessoas [3]             24,02"),
        QStringLiteral("-------------------------------------"),
        QStringLiteral("Obrigado pela visita"),
        QStringLiteral("-------------------------------------"),
    };
    // Eight empty lines end every bill.
    for (int i = 0; i < 8; ++i)
        expected.append(QString());
    EXPECT_EQ(Build(ExampleInput()), expected);
}

TEST(ConferenceBill, GroupsEqualItemsInKeyOrder)
{
    const QString chopp = QStringLiteral("CHOPP 300ML");
    struct Case {
        const char* name;
        QList<BillItem> items;
        QStringList lines;
    };
    // The group key is the trimmed code, the name with its letter case, and the price as
    // two-decimal text. Quantities print with up to three decimals, but totals use the full
    // number: 3,00 × 0,3333 = 0,9999, printed as 1,00.
    const QList<Case> cases = {
        { "equal rows summed",
            { Item(QStringLiteral("101"), chopp, 8.5, 1), Item(QStringLiteral("101"), chopp, 8.5, 2) },
            { QStringLiteral("CHOPP 300ML         3   8,50   25,50") } },
        { "code trimmed for the key",
            { Item(QStringLiteral(" 101  "), chopp, 8.5, 1), Item(QStringLiteral("101"), chopp, 8.5, 2) },
            { QStringLiteral("CHOPP 300ML         3   8,50   25,50") } },
        { "same product at two prices",
            { Item(QStringLiteral("101"), chopp, 8.5, 1), Item(QStringLiteral("101"), chopp, 9.0, 2) },
            { QStringLiteral("CHOPP 300ML         1   8,50    8,50"),
                QStringLiteral("CHOPP 300ML         2   9,00   18,00") } },
        // The price is right-aligned in the key, so 9,00 sorts before 10,00.
        { "prices in key order",
            { Item(QStringLiteral("101"), chopp, 10.0, 1), Item(QStringLiteral("101"), chopp, 9.0, 1) },
            { QStringLiteral("CHOPP 300ML         1   9,00    9,00"),
                QStringLiteral("CHOPP 300ML         1  10,00   10,00") } },
        // Codes sort as text, not as numbers.
        { "codes in text order",
            { Item(QStringLiteral("9"), QStringLiteral("NOVE"), 1.0, 1),
                Item(QStringLiteral("10"), QStringLiteral("DEZ"), 1.0, 1) },
            { QStringLiteral("DEZ                 1   1,00    1,00"),
                QStringLiteral("NOVE                1   1,00    1,00") } },
        { "name letter case counts",
            { Item(QStringLiteral("101"), chopp, 8.5, 1),
                Item(QStringLiteral("101"), chopp.toLower(), 8.5, 1) },
            { QStringLiteral("CHOPP 300ML         1   8,50    8,50"),
                QStringLiteral("chopp 300ml         1   8,50    8,50") } },
        // Prices with the same two-decimal text group; the first price stays.
        { "equal price text",
            { Item(QStringLiteral("101"), chopp, 8.501, 1), Item(QStringLiteral("101"), chopp, 8.499, 1) },
            { QStringLiteral("CHOPP 300ML         2   8,50   17,00") } },
        { "quantity 1,5", { Item(QStringLiteral("1"), QStringLiteral("X"), 2.0, 1.5) },
            { QStringLiteral("X                 1,5   2,00    3,00") } },
        { "quantity 2", { Item(QStringLiteral("1"), QStringLiteral("X"), 2.0, 2) },
            { QStringLiteral("X                   2   2,00    4,00") } },
        { "quantity 0,3333", { Item(QStringLiteral("1"), QStringLiteral("X"), 3.0, 0.3333) },
            { QStringLiteral("X               0,333   3,00    1,00") } },
        { "no items", {}, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BillInput in = PlainInput();
        in.items = c.items;
        EXPECT_EQ(ItemLines(Build(in)), c.lines);
    }
}

TEST(ConferenceBill, KeyLongerThanSixtyIsNeverFoundAgain)
{
    const RegionalSettings rs = RegionalSettings::brazilian();
    // "1", blank, name, blank and the 8-character price: 60 characters with a
    // name of 49, 61 with a name of 50.
    const QString name49(49, QLatin1Char('N'));
    const QString name50(50, QLatin1Char('N'));
    ASSERT_EQ(BillGroupKey(Item(QStringLiteral("1"), name49, 1.0, 1), rs).size(), 60);

    const QList<BillGroup> fits = GroupBillItems(
        { Item(QStringLiteral("1"), name49, 1.0, 1), Item(QStringLiteral("1"), name49, 1.0, 2) }, rs);
    ASSERT_EQ(fits.size(), 1);
    EXPECT_EQ(fits.at(0).quant, 3);

    // The stored key is cut to 60 characters, while the lookup uses the full 61. So no later item
    // finds its group, and each item forms its own.
    const QList<BillGroup> tooLong = GroupBillItems(
        { Item(QStringLiteral("1"), name50, 1.0, 1), Item(QStringLiteral("1"), name50, 1.0, 2),
            Item(QStringLiteral("1"), name50, 1.0, 4) },
        rs);
    ASSERT_EQ(tooLong.size(), 3);
    // Equal stored keys keep the order in which their groups were made.
    EXPECT_EQ(tooLong.at(0).quant, 1);
    EXPECT_EQ(tooLong.at(1).quant, 2);
    EXPECT_EQ(tooLong.at(2).quant, 4);
    EXPECT_EQ(tooLong.at(0).index.size(), 60);

    BillInput in = PlainInput();
    in.items = { Item(QStringLiteral("1"), name50, 1.0, 1), Item(QStringLiteral("1"), name50, 1.0, 2) };
    EXPECT_EQ(ItemLines(Build(in)).size(), 2);
}

TEST(ConferenceBill, GroupFieldsAreCut)
{
    // The code is cut to 14 characters and the name to 30; the price is kept unchanged.
    const QList<BillGroup> groups
        = GroupBillItems({ Item(QStringLiteral("ABCDEFGHIJKLMNOPQ"), QString(40, QLatin1Char('n')), 2.5, 1) },
            RegionalSettings::brazilian());
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups.at(0).codigo, QStringLiteral("ABCDEFGHIJKLMN"));
    EXPECT_EQ(groups.at(0).nomep, QString(30, QLatin1Char('n')));
    EXPECT_EQ(groups.at(0).valor, 2.5);
}

TEST(ConferenceBill, ItemTotalIsNotTheSumOfRoundedLines)
{
    BillInput in = PlainInput();
    in.items = { Item(QStringLiteral("1"), QStringLiteral("A"), 0.125, 1),
        Item(QStringLiteral("2"), QStringLiteral("B"), 0.125, 1) };
    const QStringList bill = Build(in);
    // Each 0,125 line rounds up to 0,13, yet the total is 0,25 from the unrounded sum, not 0,26.
    EXPECT_TRUE(ItemLines(bill).at(0).endsWith(QStringLiteral("0,13")));
    EXPECT_TRUE(ItemLines(bill).at(1).endsWith(QStringLiteral("0,13")));
    EXPECT_EQ(AmountLines(bill).at(0), Line(QStringLiteral("Total"), QStringLiteral("0,25")));
}

TEST(ConferenceBill, DeliveryFee)
{
    struct Case {
        double delivery;
        QString deliveryText; // empty: no delivery line
        QString grandTotal;
    };
    // Only 0,02 and above print a delivery line, and only those raise the grand total. A fee whose
    // two-decimal text is 0,01, or a negative one, adds nothing.
    const QList<Case> cases = {
        { 0, QString(), QStringLiteral("100,00") },
        { 0.01, QString(), QStringLiteral("100,00") },
        { 0.012, QString(), QStringLiteral("100,00") }, // above a cent, but prints 0,01
        { 0.015, QString(), QStringLiteral("100,00") }, // stored just below 0.015
        { 0.02, QStringLiteral("0,02"), QStringLiteral("100,02") },
        { 12.5, QStringLiteral("12,50"), QStringLiteral("112,50") },
        { -5, QString(), QStringLiteral("100,00") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delivery);
        BillInput in = PlainInput();
        in.header.delivery = c.delivery;
        QStringList expected = { Line(QStringLiteral("Total"), QStringLiteral("100,00")) };
        if (!c.deliveryText.isEmpty())
            expected.append(Line(QStringLiteral("Tx de Entrega"), c.deliveryText));
        expected.append(Line(QStringLiteral(" "), QStringLiteral("-------------")));
        expected.append(Line(QStringLiteral("Total"), c.grandTotal));
        expected.append(QString());
        expected.append(QString());
        expected.append(Line(QStringLiteral("Desp p/Pessoas [1]"), c.grandTotal));
        EXPECT_EQ(AmountLines(Build(in)), expected);
    }
}

TEST(ConferenceBill, ServiceFeeIncludesDeliveryButNotCover)
{
    BillInput in = PlainInput();
    in.header.delivery = 10;
    in.settings.serviceLabel = QStringLiteral("Servico");
    in.settings.serviceText = QStringLiteral("10");
    in.settings.servicePercent = 10;
    in.settings.coverLabel = QStringLiteral("Couvert");
    in.settings.coverText = QStringLiteral("5,00");
    in.settings.coverPerPerson = 5;
    in.settings.peopleText = QStringLiteral("3");
    in.settings.people = 3;
    // The service is 10% of items plus delivery: 10% of 110 = 11,00. The cover is 5,00 × 3 =
    // 15,00. 100 + 10 + 11 + 15 = 136,00, and 136 / 3 prints as 45,33.
    const QStringList expected = {
        Line(QStringLiteral("Total"), QStringLiteral("100,00")),
        Line(QStringLiteral("Tx de Entrega"), QStringLiteral("10,00")),
        Line(QStringLiteral("Servico"), QStringLiteral("11,00")),
        Line(QStringLiteral("Couvert"), QStringLiteral("15,00")),
        Line(QStringLiteral(" "), QStringLiteral("-------------")),
        Line(QStringLiteral("Total"), QStringLiteral("136,00")),
        QString(),
        QString(),
        Line(QStringLiteral("Desp p/Pessoas [3]"), QStringLiteral("45,33")),
    };
    EXPECT_EQ(AmountLines(Build(in)), expected);
}

TEST(ConferenceBill, ServiceAndCoverTexts)
{
    struct Case {
        const char* name;
        QString serviceText;
        double percent;
        QString coverText;
        double perPerson;
        QStringList feeLines;
    };
    // A fee line follows its text. Service text "0" hides a 10% rate, and cover text "0" hides 4
    // per person. Half a cent for two people charges 0,01.
    const QList<Case> cases = {
        { "service text 0", QStringLiteral("0"), 10, QStringLiteral("0"), 0, {} },
        { "service text 0,00", QStringLiteral("0,00"), 0, QStringLiteral("0"), 0,
            { Line(QStringLiteral("Servico"), QStringLiteral("0,00")) } },
        { "ten percent", QStringLiteral("10"), 10, QStringLiteral("0"), 0,
            { Line(QStringLiteral("Servico"), QStringLiteral("10,00")) } },
        { "cover text 0", QStringLiteral("0"), 0, QStringLiteral("0"), 4, {} },
        { "cover of half a cent", QStringLiteral("0"), 0, QStringLiteral("0,01"), 0.005,
            { Line(QStringLiteral("Couvert"), QStringLiteral("0,01")) } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BillInput in = PlainInput();
        in.settings.serviceLabel = QStringLiteral("Servico");
        in.settings.serviceText = c.serviceText;
        in.settings.servicePercent = c.percent;
        in.settings.coverLabel = QStringLiteral("Couvert");
        in.settings.coverText = c.coverText;
        in.settings.coverPerPerson = c.perPerson;
        in.settings.peopleText = QStringLiteral("2");
        in.settings.people = 2;
        const QStringList amounts = AmountLines(Build(in));
        const qsizetype rule = amounts.indexOf(Line(QStringLiteral(" "), QStringLiteral("-------------")));
        EXPECT_EQ(amounts.mid(1, rule - 1), c.feeLines);
    }
}

TEST(ConferenceBill, NoItemsStillChargesFees)
{
    BillInput in = PlainInput();
    in.items.clear();
    in.header.delivery = 5;
    in.settings.serviceLabel = QStringLiteral("Servico");
    in.settings.serviceText = QStringLiteral("10");
    in.settings.servicePercent = 10;
    const QStringList bill = Build(in);
    EXPECT_EQ(bill.at(kFirstItemLine), kEquals);
    const QStringList amounts = AmountLines(bill);
    // Fees still apply with no items: 10% of the 5,00 delivery is 0,50, for a total of 5,50.
    EXPECT_EQ(amounts.at(0), Line(QStringLiteral("Total"), QStringLiteral("0,00")));
    EXPECT_EQ(amounts.at(1), Line(QStringLiteral("Tx de Entrega"), QStringLiteral("5,00")));
    EXPECT_EQ(amounts.at(2), Line(QStringLiteral("Servico"), QStringLiteral("0,50")));
    EXPECT_EQ(amounts.at(4), Line(QStringLiteral("Total"), QStringLiteral("5,50")));
}

TEST(ConferenceBill, AdvanceReducesOnlyTheShare)
{
    struct Case {
        double valor;
        QString valorText;
        QString share;
    };
    // The header's valor is taken from the share only, never from the printed total. (100 − 20) /
    // 4 = 20,00, and with −20 it is (100 + 20) / 4 = 30,00.
    const QList<Case> cases = {
        { 20, QStringLiteral("20,00"), QStringLiteral("20,00") },
        { -20, QStringLiteral("-20,00"), QStringLiteral("30,00") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.valor);
        BillInput in = PlainInput();
        in.header.valor = c.valor;
        in.settings.peopleText = QStringLiteral("4");
        in.settings.people = 4;
        const QStringList expected = {
            Line(QStringLiteral("Total"), QStringLiteral("100,00")),
            Line(QStringLiteral(" "), QStringLiteral("-------------")),
            Line(QStringLiteral("Total"), QStringLiteral("100,00")),
            QString(),
            QString(),
            Line(QStringLiteral("Antecipacao/Outros (-)"), c.valorText),
            Line(QStringLiteral("Desp p/Pessoas [4]"), c.share),
        };
        EXPECT_EQ(AmountLines(Build(in)), expected);
    }
}

TEST(ConferenceBill, HeaderLinesWithoutHeaderRow)
{
    BillInput in = PlainInput();
    in.waiterName.clear();
    // An empty header leaves the labels with nothing after them and prints no advance line.
    in.header = BillHeader {};
    const QStringList bill = Build(in);
    EXPECT_EQ(bill.at(7), QStringLiteral("Garcon....:"));
    EXPECT_EQ(bill.at(8), QStringLiteral("Abertura  :"));
    EXPECT_FALSE(AmountLines(bill).join(QLatin1Char('\n')).contains(QStringLiteral("Antecipacao")));
}

TEST(ConferenceBill, EstablishmentNameCentred)
{
    struct Case {
        QString name;
        QString line;
    };
    // The name gets (36 − trimmed length) / 2 leading spaces, rounded down. Trailing spaces are
    // kept, so "BAR  " gets 16 spaces. 35 letters get none, and 60 letters are neither padded nor
    // cut.
    const QList<Case> cases = {
        { QString(), QString(18, QLatin1Char(' ')) },
        { QStringLiteral("ABCDE"), QString(15, QLatin1Char(' ')) + QStringLiteral("ABCDE") },
        { QStringLiteral("ABCDEF"), QString(15, QLatin1Char(' ')) + QStringLiteral("ABCDEF") },
        { QStringLiteral("BAR  "), QString(16, QLatin1Char(' ')) + QStringLiteral("BAR  ") },
        { QString(35, QLatin1Char('L')), QString(35, QLatin1Char('L')) },
        { QString(60, QLatin1Char('L')), QString(60, QLatin1Char('L')) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        BillInput in = PlainInput();
        in.establishmentName = c.name;
        EXPECT_EQ(Build(in).at(4), c.line);
    }
}

TEST(ConferenceBill, FooterLines)
{
    struct Case {
        const char* name;
        QString footer1;
        QString footer2;
        QStringList printed;
    };
    // Footers of spaces alone are left out; the others print exactly as given, spaces kept.
    const QList<Case> cases = {
        { "both blank", QStringLiteral("   "), QString(), {} },
        { "first only", QStringLiteral("Obrigado"), QStringLiteral("  "), { QStringLiteral("Obrigado") } },
        { "second only", QString(), QStringLiteral("Volte sempre"), { QStringLiteral("Volte sempre") } },
        { "printed untrimmed", QStringLiteral("  Obrigado  "), QStringLiteral(" Volte sempre"),
            { QStringLiteral("  Obrigado  "), QStringLiteral(" Volte sempre") } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BillInput in = PlainInput();
        in.settings.footer1 = c.footer1;
        in.settings.footer2 = c.footer2;
        const QStringList bill = Build(in);
        // The bill ends with the two rules around the footers and eight empty lines.
        const QStringList tail = bill.mid(bill.size() - 8 - c.printed.size() - 2);
        QStringList expected = { kHyphens };
        expected.append(c.printed);
        expected.append(kHyphens);
        expected.append(QStringList(8, QString()));
        EXPECT_EQ(tail, expected);
        // The share line comes right before the first footer rule.
        EXPECT_TRUE(
            bill.at(bill.size() - 8 - c.printed.size() - 3).startsWith(QStringLiteral("Desp p/Pessoas [1]")));
    }
}

TEST(ConferenceBill, ControlLine)
{
    // Codes 1, 2 and 3 map to characters 15, 14 and 18. Any other text, including one padded with
    // a space or a zero, gives no line.
    EXPECT_EQ(BillControlLine(QStringLiteral("1")), QString(QChar(15)));
    EXPECT_EQ(BillControlLine(QStringLiteral("2")), QString(QChar(14)));
    EXPECT_EQ(BillControlLine(QStringLiteral("3")), QString(QChar(18)));
    for (const QString& other : { QString(), QStringLiteral("0"), QStringLiteral("4"), QStringLiteral(" 1"),
             QStringLiteral("1 "), QStringLiteral("01") }) {
        SCOPED_TRACE(other.toStdString());
        EXPECT_TRUE(BillControlLine(other).isEmpty());
    }
}
