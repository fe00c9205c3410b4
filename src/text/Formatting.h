#pragma once

#include <optional>
#include <stdexcept>

#include <QString>

#include "text/RegionalSettings.h"

// Text and number formatting for fixed-column documents (36-column label and
// amount lines, 37-column rules) and for SQL literals. Pure functions: the
// regional settings are passed in, nothing is read from the machine.

// Raised by ItemLine when one of its number arguments does not read as a number.
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Masks of "0" and "#" with an optional "." and fraction part; halves away from
// zero on the exact stored double; regional decimal separator; no grouping.
QString FormatNumber(const QString& mask, double value, const RegionalSettings& rs);

// FormatNumber right-aligned in width: at most 19 leading blanks, never cut.
QString FormatFloatRight(const QString& mask, int width, double value, const RegionalSettings& rs);

// The text left-aligned in exactly width characters (padded or cut).
QString FitText(const QString& text, int width);

// The text written count times; empty for a count of zero or less.
QString RepeatText(const QString& text, int count);

// A 36-column line: trimmed label at the left, trimmed value flush right.
QString LabelValueLine(const QString& label, const QString& value);

// A 36-column bill item line; throws ConversionError when quantity, unit price
// or line total does not read as a number.
QString ItemLine(const QString& description, const QString& quantity, const QString& unitPrice,
    const QString& lineTotal, const RegionalSettings& rs);

// The value with exactly three decimals and a point, whatever the locale.
QString SqlDecimal(double value);

// The text as an SQL string literal: apostrophes around, inner ones doubled.
QString SqlQuote(const QString& text);

// Apostrophes become points, accented letters plain ones; length kept.
QString CleanText(const QString& text);

// Every C0 control character (U+0000 to U+001F), DEL (U+007F) and the five
// codes the undefined Windows-1252 bytes stand for (U+0081, U+008D, U+008F,
// U+0090, U+009D) becomes a blank; length kept. Text typed on a tablet reaches
// the printer byte for byte, so an escape or form feed in it would be taken as
// a printer command, and so may any byte the code page gives no letter.
QString BlankControlCharacters(const QString& text);

// Removes every leading and trailing character whose code is 32 or less.
QString TrimText(const QString& text);

// Reads a decimal number: surrounding blanks, optional sign, digits with at most
// one regional decimal separator, optional exponent; nothing else.
std::optional<double> ReadNumber(const QString& text, const RegionalSettings& rs);

// The text of a number as a database field gives it: 15 significant digits,
// trailing zeros removed, regional decimal separator (2, 1,5, 0,333333333333333).
QString NumberText(double value, const RegionalSettings& rs);
