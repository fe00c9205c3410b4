/*
 * Checks that ReadPointSize accepts only whole numbers from 4 to 72 and gives no size for anything
 * else. It sends one notice only when the text is a whole number outside that range, and text that
 * is no whole number falls back silently. It also checks the wording of that notice and that
 * PrinterSettings::kitchenPointSize gives 7 for each rejected text.
 */
#include <gtest/gtest.h>

#include "config/LineList.h"
#include "config/PrinterSettings.h"

namespace {

TEST(PointSize, FromFourToSeventyTwoElseNoneAndOutOfRangeIsTold)
{
    struct Case {
        const char* line;
        // An empty optional means the caller's fallback size is to be used.
        std::optional<int> size;
        // True when exactly one notice is expected, false when none is.
        bool told;
    } cases[] = {
        { "4", 4, false },
        { "72", 72, false },
        { " 9", 9, false },
        { "$A", 10, false },
        { "3", std::nullopt, true },
        { "73", std::nullopt, true },
        { "0", std::nullopt, true },
        { "-9", std::nullopt, true },
        { "2147483647", std::nullopt, true },
        { "$FFFFFFFF", std::nullopt, true }, // -1
        { "99999999999", std::nullopt, true }, // too large to convert, still a whole number
        { "  0x7FFFFFFFFF", std::nullopt, true },
        // Not whole numbers: the silent fallback as before.
        { "", std::nullopt, false },
        { "abc", std::nullopt, false },
        { "9 ", std::nullopt, false },
        { "8,5", std::nullopt, false },
        { "-", std::nullopt, false },
        { "$", std::nullopt, false },
        { "1e3", std::nullopt, false },
    };
    for (const Case& c : cases) {
        QStringList notices;
        // The third argument is the zero-based line index and the fourth the size the notice names
        // as used; the call itself still returns no size.
        const std::optional<int> size = ReadPointSize(QString::fromLatin1(c.line),
            QStringLiteral("fonte.INI"), 0, 7, [&](const QString& n) { notices.append(n); });
        EXPECT_EQ(size, c.size) << c.line;
        EXPECT_EQ(notices.size(), c.told ? 1 : 0) << c.line;
    }

    QStringList notices;
    ReadPointSize(QStringLiteral("2147483647"), QStringLiteral("ImpPalm.INI"), 13, 7,
        [&](const QString& n) { notices.append(n); });
    // Line index 13 is shown as linha 14, and the fourth argument 7 as the size used.
    EXPECT_EQ(notices,
        QStringList { QStringLiteral("ImpPalm.INI, linha 14: tamanho de fonte 2147483647 fora do intervalo "
                                     "de 4 a 72 pontos; usado o tamanho 7") });

    // A huge line is quoted by its beginning only.
    notices.clear();
    // For a line of a million digits the notice quotes only its first 20 characters followed by
    // "...", so the notice stays under 200 characters.
    ReadPointSize(QString(1000000, QLatin1Char('9')), QStringLiteral("ImpPalm.INI"), 13, 7,
        [&](const QString& n) { notices.append(n); });
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].contains(QString(20, QLatin1Char('9')) + QStringLiteral("... fora do intervalo")))
        << notices[0].toStdString();
    EXPECT_LT(notices[0].size(), 200);
}

TEST(PointSize, KitchenSizeOfThePrinterSettings)
{
    PrinterSettings settings;
    for (const auto& [line, size] :
        { std::pair { "12", 12 }, { "2147483647", 7 }, { "1", 7 }, { "abc", 7 } }) {
        settings.kitchenFontSize = QString::fromLatin1(line);
        EXPECT_EQ(settings.kitchenPointSize(), size) << line;
    }
}

} // namespace
