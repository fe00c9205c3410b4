#pragma once

#include <algorithm>
#include <array>
#include <optional>

#include <QString>

#include "config/LineList.h"
#include "config/PrinterSlots.h"

// Point sizes a printed or previewed document is drawn in. A size outside
// this range prints as blank pages or as a few huge letters, so a settings
// line giving one is refused and the document takes its fallback size.
inline constexpr int kMinPointSize = 4;
inline constexpr int kMaxPointSize = 72;

// The point size a settings line gives: a whole number from 4 to 72. A whole
// number outside that range (also one too large to convert) gives none and a
// notice naming the file and line and the fallback size the document takes;
// any other text gives none without a notice.
std::optional<int> ReadPointSize(
    const QString& text, const QString& fileName, int index, int fallback, const SettingsNotice& notice = {});

// The lines of ImpPalm.INI that hold no destination box, address or port path.
namespace PrinterSettingsLines {

inline constexpr int kFeed[] = { 2, 3 }; // the same count twice; the second wins on reading
inline constexpr int kGroupItems = 7;
inline constexpr int kFontSize = 13;

// Every line the file has: one past the last line any value sits on.
constexpr int count()
{
    int last = std::max({ kFeed[0], kFeed[1], kGroupItems, kFontSize });
    for (const PrinterSlots::Box& box : PrinterSlots::kBoxes)
        last = std::max({ last, box.line, box.addressLine });
    for (const PrinterSlots::Slot& slot : PrinterSlots::kSlots)
        last = std::max(last, slot.portLine);
    return last + 1;
}

} // namespace PrinterSettingsLines

// The printer settings file (ImpPalm.INI) as named fields. The file has 19
// lines, each value on a fixed line; this type alone knows which, the lines of
// the destination boxes, their network addresses and the slots' port paths as
// the printer slots' table (PrinterSlots.h) gives them. Every field holds its
// line as read (blanks included): the window trims what it shows, the relay
// converts what it uses.
//
// Destination boxes are numbered 1 to 5: box 1 is the bill ("Impressora
// Fechar Cupom"), boxes 2 to 5 the kitchen printers 1 to 4.
struct PrinterSettings {
    static constexpr int kLineCount = PrinterSettingsLines::count();
    static constexpr int kDestinationBoxes = PrinterSlots::kBoxCount;
    static constexpr int kBillBox = PrinterSlots::kBillBox;
    static constexpr int kPrinterAddresses = PrinterSlots::kBoxCount; // of printers 0 to 4, one per box
    // Port paths by slot; a slot without a port path field of its own keeps
    // its entry empty, on no line.
    static constexpr int kPortPaths = PrinterSlots::kSlotCount;
    static constexpr int kDefaultFeedLines = 7; // the window's starting feed count
    static constexpr int kDefaultFontSize = 8; // the window's starting font size
    static constexpr int kFallbackKitchenFontSize = 7; // a ticket's size when the line is no number

    std::array<QString, kDestinationBoxes> destinations; // box 1 .. box 5
    // The feed count after a kitchen ticket, written on two lines. Read: the
    // second line when it is a whole number, else the first, else empty.
    QString feedLines;
    bool groupItems = false; // "Agrupar itens"
    std::array<QString, kPrinterAddresses> printerAddresses;
    QString kitchenFontSize; // point size of kitchen tickets
    std::array<QString, kPortPaths> portPaths; // slot 0 .. slot 5

    // The fields of a file's lines; a line beyond the end reads as empty.
    static PrinterSettings fromLines(const LineList& lines);
    // Replaces every line of the list with the 19 lines of these fields.
    void toLines(LineList& lines) const;

    QString& destination(int box) { return destinations.at(box - 1); }
    const QString& destination(int box) const { return destinations.at(box - 1); }

    // The feed count as a number, when feedLines is a whole number.
    std::optional<int> feedLineCount() const;
    // The kitchen ticket's point size: kitchenFontSize when it is a whole
    // number from 4 to 72, else 7 (told through notice when it is a whole
    // number out of that range).
    int kitchenPointSize(const SettingsNotice& notice = {}) const;
};
