#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/LineList.h"
#include "config/PrinterSettings.h"
#include "config/PrinterSlots.h"

namespace {

using PrinterSlots::kBoxes;
using PrinterSlots::kSlots;

struct SendCase {
    int box;
    int portOf;
};

// Where each slot's tickets go: slot 0 nowhere, slots 1 to 4 their kitchen box
// with their own port path, slot 5 the first kitchen box with slot 1's port
// path and then the second with slot 2's.
const struct {
    int slot;
    const char* portField; // null: none of its own
    int portLine;
    std::vector<SendCase> sends;
} kDesignedSlots[] = {
    { 0, "Edit29", 14, {} },
    { 1, "Edit30", 15, { { 2, 1 } } },
    { 2, "Edit31", 16, { { 3, 2 } } },
    { 3, "Edit32", 17, { { 4, 3 } } },
    { 4, "Edit33", 18, { { 5, 4 } } },
    { 5, nullptr, -1, { { 2, 1 }, { 3, 2 } } },
};

const struct {
    int box;
    const char* comboBox;
    int line;
    const char* addressBox;
    const char* addressField;
    int addressLine;
} kDesignedBoxes[] = {
    { 1, "ComboBox1", 0, "GroupBox1", "Edit23", 8 },
    { 2, "ComboBox2", 1, "GroupBox2", "Edit24", 9 },
    { 3, "ComboBox3", 4, "GroupBox3", "Edit25", 10 },
    { 4, "ComboBox4", 5, "GroupBox4", "Edit26", 11 },
    { 5, "ComboBox5", 6, "GroupBox5", "Edit27", 12 },
};

std::string text(const char* name)
{
    return name ? name : "(none)";
}

} // namespace

// The table holds the slots, boxes, controls and lines the tablets, the
// window and the stored ImpPalm.INI files rely on.
TEST(PrinterSlotsTest, TheTableIsTheDesignedOne)
{
    ASSERT_EQ(PrinterSlots::kSlotCount, static_cast<int>(std::size(kDesignedSlots)));
    for (const auto& want : kDesignedSlots) {
        const PrinterSlots::Slot& slot = kSlots[want.slot];
        EXPECT_EQ(text(slot.portField), text(want.portField)) << "slot " << want.slot;
        EXPECT_EQ(slot.portLine, want.portLine) << "slot " << want.slot;
        ASSERT_EQ(PrinterSlots::sendCount(slot), static_cast<int>(want.sends.size())) << "slot " << want.slot;
        for (size_t i = 0; i < want.sends.size(); ++i) {
            EXPECT_EQ(slot.sends[i].box, want.sends[i].box) << "slot " << want.slot << " send " << i;
            EXPECT_EQ(slot.sends[i].portOf, want.sends[i].portOf) << "slot " << want.slot << " send " << i;
        }
    }

    ASSERT_EQ(PrinterSlots::kBoxCount, static_cast<int>(std::size(kDesignedBoxes)));
    for (const auto& want : kDesignedBoxes) {
        const PrinterSlots::Box& box = PrinterSlots::box(want.box);
        EXPECT_EQ(text(box.comboBox), text(want.comboBox));
        EXPECT_EQ(box.line, want.line) << want.comboBox;
        EXPECT_EQ(text(box.addressBox), text(want.addressBox));
        EXPECT_EQ(text(box.addressField), text(want.addressField));
        EXPECT_EQ(box.addressLine, want.addressLine) << want.comboBox;
    }
    EXPECT_EQ(PrinterSlots::kBillBox, 1);
    EXPECT_EQ(PrinterSettings::kLineCount, 19);
}

TEST(PrinterSlotsTest, TheRangeIsToldInTheOperatorsWords)
{
    EXPECT_EQ(PrinterSlots::kFirstSlot, 0);
    EXPECT_EQ(PrinterSlots::kLastSlot, 5);
    EXPECT_STREQ(PrinterSlots::kRangeWords.data(), "0 a 5");
    for (int slot : { -1, 6, 10 })
        EXPECT_FALSE(PrinterSlots::isSlot(slot)) << slot;
    for (int box : { 0, 6 })
        EXPECT_FALSE(PrinterSlots::isBox(box)) << box;
    EXPECT_FALSE(PrinterSlots::hasPortField(5));
    EXPECT_FALSE(PrinterSlots::hasPortField(6));
}

// What any table must hold, whatever slots it has: the window finds each
// control by the name given, so two settings naming one control would show
// and save one value for both.
TEST(PrinterSlotsTest, EveryControlIsNamedOnce)
{
    std::set<std::string> names;
    std::vector<std::string> all;
    for (const PrinterSlots::Box& box : kBoxes)
        for (const char* name : { box.comboBox, box.addressBox, box.addressField })
            all.push_back(text(name));
    for (const PrinterSlots::Slot& slot : kSlots)
        if (slot.portField)
            all.push_back(slot.portField);
    for (const std::string& name : all)
        EXPECT_TRUE(names.insert(name).second) << name << " is named twice";
}

// Every value of the table's rows is written on its own line and read back
// from it into the same field: a line the table gave twice, or a field mapped
// to the wrong line, shows as another field's value.
TEST(PrinterSlotsTest, EverySettingOfTheTableRoundTripsThroughItsOwnLine)
{
    PrinterSettings written;
    for (int box = 1; box <= PrinterSlots::kBoxCount; ++box) {
        written.destination(box) = QStringLiteral("box %1").arg(box);
        written.printerAddresses[box - 1] = QStringLiteral("address %1").arg(box);
    }
    for (int slot = 0; slot < PrinterSlots::kSlotCount; ++slot)
        written.portPaths[slot] = QStringLiteral("port %1").arg(slot);
    written.feedLines = QStringLiteral("3");
    written.kitchenFontSize = QStringLiteral("font");
    written.groupItems = true;

    LineList lines;
    written.toLines(lines);
    ASSERT_EQ(lines.count(), PrinterSettings::kLineCount);
    for (int line = 0; line < lines.count(); ++line)
        EXPECT_FALSE(lines.line(line).isEmpty()) << "line " << line << " holds nothing";

    const PrinterSettings read = PrinterSettings::fromLines(lines);
    for (int box = 1; box <= PrinterSlots::kBoxCount; ++box) {
        EXPECT_EQ(read.destination(box), written.destination(box));
        EXPECT_EQ(read.printerAddresses[box - 1], written.printerAddresses[box - 1]);
        EXPECT_EQ(lines.line(PrinterSlots::box(box).line), written.destination(box));
    }
    for (int slot = 0; slot < PrinterSlots::kSlotCount; ++slot) {
        if (PrinterSlots::hasPortField(slot)) {
            EXPECT_EQ(read.portPaths[slot], written.portPaths[slot]);
            EXPECT_EQ(lines.line(kSlots[slot].portLine), written.portPaths[slot]);
        } else {
            // A slot without a field of its own has no line: its value is
            // neither written nor read.
            EXPECT_EQ(read.portPaths[slot], QString()) << "slot " << slot;
            EXPECT_FALSE(lines.lines().contains(written.portPaths[slot])) << "slot " << slot;
        }
    }
    EXPECT_EQ(read.feedLines, written.feedLines);
    EXPECT_EQ(read.kitchenFontSize, written.kitchenFontSize);
    EXPECT_TRUE(read.groupItems);
}
