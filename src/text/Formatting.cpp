#include "text/Formatting.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace {

// Longest exact decimal expansion of a double: 309 integer digits, 1074
// fraction digits (the smallest subnormal), sign and point.
constexpr int kExactFractionDigits = 1074;
constexpr std::size_t kExactBufferSize = 1500;

struct MaskParts {
    int integerZeros = 0; // "0" characters of the integer part: minimum digits
    int fractionLength = 0; // "0" and "#" characters after the point: decimals
    int fractionZeros = 0; // decimals always written (up to the last "0")
};

MaskParts parseMask(const QString& mask)
{
    MaskParts parts;
    const qsizetype point = mask.indexOf(QLatin1Char('.'));
    const QString integerPart = point < 0 ? mask : mask.left(point);
    const QString fractionPart = point < 0 ? QString() : mask.mid(point + 1);
    for (QChar c : integerPart) {
        if (c == QLatin1Char('0'))
            ++parts.integerZeros;
    }
    for (QChar c : fractionPart) {
        if (c == QLatin1Char('0') || c == QLatin1Char('#'))
            ++parts.fractionLength;
        if (c == QLatin1Char('0'))
            parts.fractionZeros = parts.fractionLength;
    }
    return parts;
}

// The exact decimal expansion of |value|, split into integer and fraction
// digits. Printing with more fraction digits than any double holds makes the
// conversion exact, so no rounding happens before ours.
void exactDigits(double magnitude, std::string& integerDigits, std::string& fractionDigits)
{
    std::array<char, kExactBufferSize> buffer {};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude,
        std::chars_format::fixed, kExactFractionDigits);
    const std::string text(buffer.data(), result.ptr);
    const std::size_t point = text.find('.');
    integerDigits = text.substr(0, point);
    fractionDigits = point == std::string::npos ? std::string() : text.substr(point + 1);
}

// Adds one unit to the last digit of a decimal digit string, carrying left.
void incrementDigits(std::string& digits)
{
    for (std::size_t i = digits.size(); i-- > 0;) {
        if (digits[i] == '9') {
            digits[i] = '0';
        } else {
            ++digits[i];
            return;
        }
    }
    digits.insert(digits.begin(), '1');
}

QString nonFiniteText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isBlank(QChar c)
{
    return c.unicode() <= 32;
}

} // namespace

QString FormatNumber(const QString& mask, double value, const RegionalSettings& rs)
{
    if (!std::isfinite(value))
        return nonFiniteText(value);

    const MaskParts parts = parseMask(mask);
    std::string integerDigits;
    std::string fractionDigits;
    exactDigits(std::fabs(value), integerDigits, fractionDigits);

    // Round half away from zero at the mask's number of decimals: the first
    // dropped digit of the exact expansion decides.
    const auto decimals = static_cast<std::size_t>(parts.fractionLength);
    std::string digits = integerDigits + fractionDigits.substr(0, decimals);
    if (decimals < fractionDigits.size() && fractionDigits[decimals] >= '5')
        incrementDigits(digits);

    const std::string roundedFraction = digits.substr(digits.size() - decimals);
    std::string roundedInteger = digits.substr(0, digits.size() - decimals);

    const std::size_t firstSignificant = roundedInteger.find_first_not_of('0');
    roundedInteger
        = firstSignificant == std::string::npos ? std::string() : roundedInteger.substr(firstSignificant);
    if (roundedInteger.size() < static_cast<std::size_t>(parts.integerZeros))
        roundedInteger.insert(0, parts.integerZeros - roundedInteger.size(), '0');

    // Decimals up to the last "0" of the mask always; those under a later "#"
    // only up to the last one that is not zero.
    std::size_t written = static_cast<std::size_t>(parts.fractionZeros);
    for (std::size_t i = written; i < roundedFraction.size(); ++i) {
        if (roundedFraction[i] != '0')
            written = i + 1;
    }

    // A value that rounds to zero is written without a sign.
    const bool isZero = digits.find_first_not_of('0') == std::string::npos;
    QString result;
    if (value < 0 && !isZero)
        result.append(QLatin1Char('-'));
    result.append(QString::fromLatin1(roundedInteger.data(), static_cast<qsizetype>(roundedInteger.size())));
    if (written > 0) {
        result.append(rs.decimalSeparator);
        result.append(QString::fromLatin1(roundedFraction.data(), static_cast<qsizetype>(written)));
    }
    return result;
}

QString FormatFloatRight(const QString& mask, int width, double value, const RegionalSettings& rs)
{
    const QString s = FormatNumber(mask, value, rs);
    const qsizetype room = width - s.size();
    if (room <= 0)
        return s;
    return QString(qMin<qsizetype>(room, 19), QLatin1Char(' ')) + s;
}

QString FitText(const QString& text, int width)
{
    if (width <= 0)
        return QString();
    if (text.size() >= width)
        return text.left(width);
    return text + QString(width - text.size(), QLatin1Char(' '));
}

QString RepeatText(const QString& text, int count)
{
    if (count <= 0)
        return QString();
    return text.repeated(count);
}

QString LabelValueLine(const QString& label, const QString& value)
{
    const QString trimmedLabel = TrimText(label);
    const QString trimmedValue = TrimText(value);
    const qsizetype room = 34 - trimmedValue.size();
    const QString labelPart = room > 0 ? FitText(trimmedLabel, 34).left(room) : QString();
    return labelPart + QStringLiteral("  ") + trimmedValue;
}

QString ItemLine(const QString& description, const QString& quantity, const QString& unitPrice,
    const QString& lineTotal, const RegionalSettings& rs)
{
    const QString trimmedDescription = TrimText(description);
    const QString trimmedQuantity = TrimText(quantity);

    const std::optional<double> price = ReadNumber(unitPrice, rs);
    if (!price)
        throw ConversionError("'" + unitPrice.toStdString() + "' is not a valid number (unit price)");
    const std::optional<double> total = ReadNumber(lineTotal, rs);
    if (!total)
        throw ConversionError("'" + lineTotal.toStdString() + "' is not a valid number (line total)");
    const std::optional<double> q = ReadNumber(trimmedQuantity, rs);
    if (!q)
        throw ConversionError("'" + quantity.toStdString() + "' is not a valid number (quantity)");

    const QString priceText = FormatFloatRight(QStringLiteral("0.00"), 7, *price, rs);
    const QString totalText = FormatFloatRight(QStringLiteral("0.00"), 8, *total, rs);
    const bool whole = std::trunc(*q) == *q;
    const QString quantityText = FormatNumber(whole ? QStringLiteral("0") : QStringLiteral("0.###"), *q, rs);

    const QString tail = quantityText + priceText + totalText;
    const qsizetype room = 34 - tail.size();
    const QString descriptionPart = room > 0 ? FitText(trimmedDescription, 34).left(room) : QString();
    return descriptionPart + QStringLiteral("  ") + tail;
}

QString SqlDecimal(double value)
{
    // Whatever separator the formatting writes is replaced by a point.
    RegionalSettings rs;
    rs.decimalSeparator = QLatin1Char('.');
    const QString s = FormatNumber(QStringLiteral("0.000"), value, rs);
    return s.left(s.size() - 4) + QLatin1Char('.') + s.right(3);
}

QString SqlQuote(const QString& text)
{
    QString doubled = text;
    doubled.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

QString CleanText(const QString& text)
{
    // Each source character is replaced by the character at the same position;
    // the first occurrence in the source decides ("Ç" and "ç" appear twice).
    static const QString kSource
        = QStringLiteral("\u00E0\u00E1\u00E2\u00E3\u00E4\u00E5\u00E7\u00E8\u00E9\u00EA\u00EB\u00EC\u00ED"
                         "\u00EE\u00EF\u00F1\u00F2\u00F3\u00F4\u00F5\u00F6\u00F9\u00FC\u00FA\u00FF"
                         "\u00C0\u00C1\u00C2\u00C3\u00C4\u00C5\u00C7\u00C8\u00C9\u00CA\u00CB\u00CC\u00CD"
                         "\u00CE\u00CF\u00D1\u00D2\u00D3\u00D4\u00D5\u00D6\u00D9\u00DC\u00DA\u00C7\u00E7");
    static const QString kReplacement = QStringLiteral("aaaaaaceeeeiiiinooooouuuyAAAAAACEEEEIIIINOOOOOUUUCc");

    QString result = text;
    for (qsizetype i = 0; i < result.size(); ++i) {
        const QChar c = result.at(i);
        if (c == QLatin1Char('\'')) {
            result[i] = QLatin1Char('.');
            continue;
        }
        const qsizetype at = kSource.indexOf(c);
        if (at >= 0)
            result[i] = kReplacement.at(at);
    }
    return result;
}

QString BlankControlCharacters(const QString& text)
{
    QString result = text;
    for (QChar& c : result) {
        const char16_t code = c.unicode();
        // The five bytes Windows-1252 leaves undefined decode to these
        // codes and go back to the printer as the same bytes.
        const bool undefinedInCodePage
            = code == 0x81 || code == 0x8D || code == 0x8F || code == 0x90 || code == 0x9D;
        if (code < 0x20 || code == 0x7F || undefinedInCodePage)
            c = QLatin1Char(' ');
    }
    return result;
}

QString TrimText(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

std::optional<double> ReadNumber(const QString& text, const RegionalSettings& rs)
{
    const QString t = TrimText(text);
    qsizetype i = 0;
    const qsizetype n = t.size();

    // The number is rebuilt in the C notation and converted without any locale.
    std::string canonical;
    if (i < n && (t.at(i) == QLatin1Char('+') || t.at(i) == QLatin1Char('-'))) {
        if (t.at(i) == QLatin1Char('-'))
            canonical.push_back('-');
        ++i;
    }
    int mantissaDigits = 0;
    bool separatorSeen = false;
    for (; i < n; ++i) {
        const QChar c = t.at(i);
        if (isAsciiDigit(c)) {
            canonical.push_back(static_cast<char>(c.unicode()));
            ++mantissaDigits;
        } else if (c == rs.decimalSeparator && !separatorSeen) {
            canonical.push_back('.');
            separatorSeen = true;
        } else {
            break;
        }
    }
    if (mantissaDigits == 0)
        return std::nullopt;

    if (i < n && (t.at(i) == QLatin1Char('e') || t.at(i) == QLatin1Char('E'))) {
        canonical.push_back('e');
        ++i;
        if (i < n && (t.at(i) == QLatin1Char('+') || t.at(i) == QLatin1Char('-'))) {
            canonical.push_back(static_cast<char>(t.at(i).unicode()));
            ++i;
        }
        int exponentDigits = 0;
        for (; i < n && isAsciiDigit(t.at(i)); ++i) {
            canonical.push_back(static_cast<char>(t.at(i).unicode()));
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return std::nullopt;
    }
    if (i != n)
        return std::nullopt;

    double value = 0;
    const char* first = canonical.data();
    const char* last = first + canonical.size();
    const auto result = std::from_chars(first, last, value);
    if (result.ec != std::errc() || result.ptr != last)
        return std::nullopt;
    return value;
}

QString NumberText(double value, const RegionalSettings& rs)
{
    if (!std::isfinite(value))
        return nonFiniteText(value);
    if (value == 0)
        return QStringLiteral("0");

    std::array<char, 64> buffer {};
    const auto result
        = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::general, 15);
    std::string text(buffer.data(), result.ptr);

    // Split off an exponent ("1e+20" becomes "1E20", "1e-05" becomes "1E-5").
    QString exponent;
    const std::size_t e = text.find('e');
    if (e != std::string::npos) {
        exponent = QLatin1Char('E') + QString::number(std::stoi(text.substr(e + 1)));
        text.resize(e);
    }
    // Trailing zeros of the fraction go, and the point with them.
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0')
            text.pop_back();
        if (!text.empty() && text.back() == '.')
            text.pop_back();
    }
    QString out = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    out.replace(QLatin1Char('.'), rs.decimalSeparator);
    return out + exponent;
}
