#pragma once

#include <optional>

#include <QString>

// Reads a whole number the way every settings reader does: blanks allowed in
// front, an optional sign, then decimal digits or hexadecimal digits after "$",
// "x" or "0x", and nothing after. Anything else (empty text included) fails.
// The value must fit in 32 bits.
std::optional<int> ReadWholeNumber(const QString& text);
