#include "config/PrinterSettings.h"

#include "config/LineList.h"
#include "config/WholeNumber.h"

namespace {

// Where each value sits in the file.
constexpr int kBillDestinationLine = 0;
constexpr int kKitchenDestinationLines[] = { 1, 4, 5, 6 }; // boxes 2 to 5
constexpr int kFeedLines[] = { 2, 3 }; // the same count twice; the second wins on reading
constexpr int kGroupItemsLine = 7;
constexpr int kFirstAddressLine = 8;
constexpr int kFontSizeLine = 13;
constexpr int kFirstPortLine = 14;

const QString kYes = QStringLiteral("S");
const QString kNo = QStringLiteral("N");

} // namespace

PrinterSettings PrinterSettings::fromLines(const LineList& lines)
{
    PrinterSettings s;
    s.destinations[0] = lines.line(kBillDestinationLine);
    for (int i = 0; i < 4; ++i)
        s.destinations[i + 1] = lines.line(kKitchenDestinationLines[i]);
    for (int line : kFeedLines)
        if (const std::optional<int> feed = ReadWholeNumber(lines.line(line)))
            s.feedLines = QString::number(*feed);
    s.groupItems = lines.line(kGroupItemsLine) == kYes;
    for (int i = 0; i < kPrinterAddresses; ++i)
        s.printerAddresses[i] = lines.line(kFirstAddressLine + i);
    s.kitchenFontSize = lines.line(kFontSizeLine);
    for (int i = 0; i < kPortPaths; ++i)
        s.portPaths[i] = lines.line(kFirstPortLine + i);
    return s;
}

void PrinterSettings::toLines(LineList& lines) const
{
    QString out[kLineCount];
    out[kBillDestinationLine] = destinations[0];
    for (int i = 0; i < 4; ++i)
        out[kKitchenDestinationLines[i]] = destinations[i + 1];
    for (int line : kFeedLines)
        out[line] = feedLines;
    out[kGroupItemsLine] = groupItems ? kYes : kNo;
    for (int i = 0; i < kPrinterAddresses; ++i)
        out[kFirstAddressLine + i] = printerAddresses[i];
    out[kFontSizeLine] = kitchenFontSize;
    for (int i = 0; i < kPortPaths; ++i)
        out[kFirstPortLine + i] = portPaths[i];
    lines.clear();
    for (const QString& line : out)
        lines.add(line);
}

std::optional<int> PrinterSettings::feedLineCount() const
{
    return ReadWholeNumber(feedLines);
}

int PrinterSettings::kitchenPointSize() const
{
    return ReadWholeNumber(kitchenFontSize).value_or(kFallbackKitchenFontSize);
}
