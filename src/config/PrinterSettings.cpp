/*
 * Maps ImpPalm.INI's lines to PrinterSettings fields and back. The lines of each destination box,
 * network address and port path come from the printer slots' table, and the feed, grouping and
 * font size lines come from fixed constants. A compile-time check makes sure that together they
 * place exactly one value on each line of the file. fromLines keeps lines as read except for the
 * feed count and the grouping flag, and toLines builds the whole file in line order.
 */
#include "config/PrinterSettings.h"

#include "config/LineList.h"
#include "config/SettingsFolder.h"
#include "config/WholeNumber.h"

namespace {

constexpr auto& kFeedLines = PrinterSettingsLines::kFeed;
constexpr int kGroupItemsLine = PrinterSettingsLines::kGroupItems;
constexpr int kFontSizeLine = PrinterSettingsLines::kFontSize;

// Every line of the file holds one value, and every value has a line of its
// own: a table row that reused a line would overwrite another value on
// saving, and a gap would be written as an empty line nobody reads.
constexpr bool EachLineHoldsOneValue()
{
    // uses has kLineCount entries, and count() derives that from the same table and constants as
    // one past the highest line, so every index here is in bounds; a line nothing names stays at 0
    // and fails the check.
    int uses[PrinterSettings::kLineCount] = {};
    for (int line : PrinterSettingsLines::kFeed)
        ++uses[line];
    ++uses[PrinterSettingsLines::kGroupItems];
    ++uses[PrinterSettingsLines::kFontSize];
    for (const PrinterSlots::Box& box : PrinterSlots::kBoxes) {
        ++uses[box.line];
        ++uses[box.addressLine];
    }
    for (const PrinterSlots::Slot& slot : PrinterSlots::kSlots)
        if (slot.portLine >= 0)
            ++uses[slot.portLine];
    for (int count : uses)
        if (count != 1)
            return false;
    return true;
}
static_assert(
    EachLineHoldsOneValue(), "the printer slots' table and the fixed lines share ImpPalm.INI's lines");

// The grouping line reads true only for exactly "S"; "s" or " S" read false.
const QString kYes = QStringLiteral("S");
const QString kNo = QStringLiteral("N");

// The form of a whole number as ReadWholeNumber takes it, whatever its size:
// blanks, a sign, decimal digits or hexadecimal ones after "$", "x" or "0x".
// A line may be megabytes long, so the digits are scanned as plain code units.
bool LooksWhole(const QString& text)
{
    const char16_t* p = reinterpret_cast<const char16_t*>(text.constData());
    const char16_t* const end = p + text.size();
    // Only leading spaces are skipped; a trailing blank makes the text not look whole.
    while (p < end && *p == u' ')
        ++p;
    if (p < end && (*p == u'+' || *p == u'-'))
        ++p;
    bool hex = false;
    if (p < end && (*p == u'$' || *p == u'x' || *p == u'X')) {
        hex = true;
        ++p;
    } else if (end - p >= 2 && p[0] == u'0' && (p[1] == u'x' || p[1] == u'X')) {
        hex = true;
        p += 2;
    }
    // Empty text, or a sign or prefix with no digits after it, is no number: "0x" and "-" fail
    // here.
    if (p == end)
        return false;
    if (hex) {
        for (; p < end; ++p) {
            const char16_t c = *p;
            if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
                return false;
        }
        return true;
    }
    // Each digit is tested without a branch: in unsigned char16_t, subtracting '0' wraps anything
    // below '0' to a large value, so any character that is not a digit exceeds 9, as 'a' - '0' =
    // 49 does, and sets bad.
    char16_t bad = 0;
    for (; p < end; ++p)
        bad |= static_cast<char16_t>(static_cast<char16_t>(*p - u'0') > 9u);
    return bad == 0;
}

} // namespace

std::optional<int> ReadPointSize(
    const QString& text, const QString& fileName, int index, int fallback, const SettingsNotice& notice)
{
    const std::optional<int> size = ReadWholeNumber(text);
    if (size && *size >= kMinPointSize && *size <= kMaxPointSize)
        return size;
    // A whole number too large for int gets no size from ReadWholeNumber but still looks whole, so
    // "99999999999" is told while "abc" is not.
    if (notice && (size || LooksWhole(text)))
        notice(SettingsLineNotice(fileName, index,
            QStringLiteral("tamanho de fonte %1 fora do intervalo de %2 a %3 pontos; usado o tamanho %4")
                .arg(QuotedSettingsValue(text).trimmed(), QString::number(kMinPointSize),
                    QString::number(kMaxPointSize), QString::number(fallback))));
    return std::nullopt;
}

PrinterSettings PrinterSettings::fromLines(const LineList& lines)
{
    PrinterSettings s;
    for (int i = 0; i < kDestinationBoxes; ++i)
        s.destinations[i] = lines.line(PrinterSlots::kBoxes[i].line);
    // Both feed lines are read in order, so a whole number at index 3 replaces one at index 2. The
    // field holds the number as QString::number writes it, not the line's own text.
    for (int line : kFeedLines)
        if (const std::optional<int> feed = ReadWholeNumber(lines.line(line)))
            s.feedLines = QString::number(*feed);
    s.groupItems = lines.line(kGroupItemsLine) == kYes;
    for (int i = 0; i < kPrinterAddresses; ++i)
        s.printerAddresses[i] = lines.line(PrinterSlots::kBoxes[i].addressLine);
    s.kitchenFontSize = lines.line(kFontSizeLine);
    for (int slot = 0; slot < kPortPaths; ++slot)
        if (PrinterSlots::hasPortField(slot))
            s.portPaths[slot] = lines.line(PrinterSlots::kSlots[slot].portLine);
    return s;
}

void PrinterSettings::toLines(LineList& lines) const
{
    // out is filled by index, so the list comes out in file order whatever order the table lists
    // the boxes in, and no index is left without a value.
    QString out[kLineCount];
    for (int i = 0; i < kDestinationBoxes; ++i)
        out[PrinterSlots::kBoxes[i].line] = destinations[i];
    // The same count goes to both feed lines, so after a save they never disagree.
    for (int line : kFeedLines)
        out[line] = feedLines;
    out[kGroupItemsLine] = groupItems ? kYes : kNo;
    for (int i = 0; i < kPrinterAddresses; ++i)
        out[PrinterSlots::kBoxes[i].addressLine] = printerAddresses[i];
    out[kFontSizeLine] = kitchenFontSize;
    for (int slot = 0; slot < kPortPaths; ++slot)
        if (PrinterSlots::hasPortField(slot))
            out[PrinterSlots::kSlots[slot].portLine] = portPaths[slot];
    lines.clear();
    for (const QString& line : out)
        lines.add(line);
}

std::optional<int> PrinterSettings::feedLineCount() const
{
    return ReadWholeNumber(feedLines);
}

int PrinterSettings::kitchenPointSize(const SettingsNotice& notice) const
{
    return ReadPointSize(kitchenFontSize, QString::fromLatin1(SettingsFolder::kPrinterSettings),
        kFontSizeLine, kFallbackKitchenFontSize, notice)
        .value_or(kFallbackKitchenFontSize);
}
