/*
 * Parses settings-file integers with optional leading spaces, a sign and a hexadecimal prefix. The
 * magnitude is built in 64 bits and checked after each digit against a limit chosen by base and
 * sign. It is then folded into a 32-bit int through unsigned wraparound.
 */
#include "config/WholeNumber.h"

#include <cstdint>

namespace {

// Gives a-f their values in both bases; the caller rejects a digit that is not below the base, so
// "1a" fails as a decimal number.
int hexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

} // namespace

std::optional<int> ReadWholeNumber(const QString& text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && text.at(i) == QLatin1Char(' '))
        ++i;

    bool negative = false;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }

    bool hex = false;
    // "$", "x" or "X" takes one character; "0x" or "0X" needs two characters to be present.
    if (i < n && (text.at(i) == QLatin1Char('$') || text.at(i).toLower() == QLatin1Char('x'))) {
        hex = true;
        ++i;
    } else if (i + 1 < n && text.at(i) == QLatin1Char('0') && text.at(i + 1).toLower() == QLatin1Char('x')) {
        hex = true;
        i += 2;
    }

    // Fails when no digits follow the blanks, sign or prefix, as in "-" or "$".
    if (i == n)
        return std::nullopt;

    // Decimal numbers must lie in the signed 32-bit range; hexadecimal ones may
    // use all 32 bits ("$FFFFFFFF" is -1), as the settings files were written.
    const std::uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    const int base = hex ? 16 : 10;
    std::uint64_t magnitude = 0;
    for (; i < n; ++i) {
        const int digit = hexDigitValue(text.at(i));
        if (digit < 0 || digit >= base)
            return std::nullopt;
        magnitude = magnitude * base + static_cast<std::uint64_t>(digit);
        // Because this is checked after every digit, the magnitude stays far below the 64-bit
        // range.
        if (magnitude > limit)
            return std::nullopt;
    }

    // "-2147483648" gives magnitude 0x80000000, and 0 minus that is 0x80000000, which is INT_MIN.
    // "$FFFFFFFF" gives -1, and so does "-$1", through 0xFFFFFFFF.
    const auto bits = static_cast<std::uint32_t>(
        negative ? 0u - static_cast<std::uint32_t>(magnitude) : static_cast<std::uint32_t>(magnitude));
    return static_cast<int>(bits);
}
