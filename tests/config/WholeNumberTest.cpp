/*
 * Checks ReadWholeNumber against a table of texts it must accept, with their int values, and a
 * list of texts it must refuse. Each assertion carries the input text, so a failing case names
 * itself.
 */
#include <gtest/gtest.h>

#include "config/WholeNumber.h"

TEST(ReadWholeNumber, AcceptsDecimalAndHexadecimal)
{
    // Hexadecimal fills 32 bits and wraps, so $FFFFFFFF reads as -1. Decimal is range-checked, so
    // 2147483648 is refused further down.
    struct {
        const char* text;
        int value;
    } good[] = {
        { "7", 7 },
        { "007", 7 },
        { " 12", 12 },
        { "   -5", -5 },
        { "-5", -5 },
        { "+9", 9 },
        { "0", 0 },
        { "$1F", 31 },
        { "$1f", 31 },
        { "x1F", 31 },
        { "X10", 16 },
        { "0x1F", 31 },
        { "0X1f", 31 },
        { "-$10", -16 },
        { "2147483647", 2147483647 },
        { "-2147483648", -2147483647 - 1 },
        { "$7FFFFFFF", 2147483647 },
        { "$FFFFFFFF", -1 },
    };
    for (const auto& c : good) {
        // ASSERT ends the test at the first missing value, so *v is never read from an empty
        // optional.
        const auto v = ReadWholeNumber(QString::fromLatin1(c.text));
        ASSERT_TRUE(v.has_value()) << c.text;
        EXPECT_EQ(*v, c.value) << c.text;
    }
}

TEST(ReadWholeNumber, RejectsEverythingElse)
{
    // Leading blanks pass, but a trailing blank or a tab does not. A sign or a prefix with no
    // digits fails, and so does any value past 32 bits, in decimal or hex.
    for (const char* bad : { "", " ", "12 ", "doze", "1,5", "1.0", "1e3", "- 5", "+", "-", "$", "0x", "x",
             "$1G", "12a", "2147483648", "-2147483649", "$100000000", "99999999999999999999", "\t12" }) {
        EXPECT_FALSE(ReadWholeNumber(QString::fromLatin1(bad)).has_value()) << bad;
    }
    // Digits of other scripts are not decimal digits here.
    EXPECT_FALSE(ReadWholeNumber(QString::fromUtf8("١٢")).has_value());
}
