#pragma once

#include <array>

// The printer slots and the destination boxes they send to: the one table
// that the walk, the printer settings file, the window, the problem lists and
// the tablet simulator read. A tablet names a slot in mesa.imp; each slot's
// ticket goes to the destination boxes its sends name, and a box that says
// "Informar Porta" writes to the port path field the send names.
//
// Adding a slot: a row in kSlots, and its controls in MainWindow.ui under the
// names the row gives. The file lines of a new box or field go after the last
// line of ImpPalm.INI, so that the lines a file already has keep their
// meaning.
namespace PrinterSlots {

// A destination box of the settings window: its combo box and its line in
// ImpPalm.INI, and the network address of its printer (shown in a group box
// when the box's text begins with "PS"): the group box, its edit field and its
// line. A slot without a box of its own has none (no combo box).
struct Box {
    const char* comboBox = nullptr;
    int line = -1;
    const char* addressBox = nullptr;
    const char* addressField = nullptr;
    int addressLine = -1;
};

// Box 1, "Impressora Fechar Cupom": the bill's.
inline constexpr Box kBillDestination = { "ComboBox1", 0, "GroupBox1", "Edit23", 8 };
inline constexpr int kBillBox = 1;

// One send of a slot's ticket: the destination box it goes to, and the slot
// whose port path field it writes to when that box says "Informar Porta".
struct Send {
    int box = 0;
    int portOf = 0;
};

// A slot, numbered from 0 in table order: the port path field of its own on
// the port panel ("Imp n") and its line, when it has one; the destination box
// of its own, when it has one (boxes are numbered from 2 in slot order, after
// the bill's); and where its tickets go, in order: at most two sends (the
// journal's DEST1 and DEST2), the unused ones with box 0. A slot without sends
// takes the tablets' items into the suite and prints nothing.
struct Slot {
    const char* portField = nullptr;
    int portLine = -1;
    Box box {};
    std::array<Send, 2> sends {};
};

inline constexpr Slot kSlots[] = {
    // 0, "Imp 0": no ticket
    { "Edit29", 14, {}, {} },
    // 1, "Imp 1", "Impressora B Cozinha (1)"
    { "Edit30", 15, { "ComboBox2", 1, "GroupBox2", "Edit24", 9 }, { { { 2, 1 } } } },
    // 2, "Imp 2", "Impressora B Cozinha (2)"
    { "Edit31", 16, { "ComboBox3", 4, "GroupBox3", "Edit25", 10 }, { { { 3, 2 } } } },
    // 3, "Imp 3", "Impressora B Cozinha (3)"
    { "Edit32", 17, { "ComboBox4", 5, "GroupBox4", "Edit26", 11 }, { { { 4, 3 } } } },
    // 4, "Imp 4", "Impressora B Cozinha (4)"
    { "Edit33", 18, { "ComboBox5", 6, "GroupBox5", "Edit27", 12 }, { { { 5, 4 } } } },
    // 5: the first kitchen printer with slot 1's port path, then the second with slot 2's
    { nullptr, -1, {}, { { { 2, 1 }, { 3, 2 } } } },
};

inline constexpr int kSlotCount = static_cast<int>(std::size(kSlots));
inline constexpr int kFirstSlot = 0;
inline constexpr int kLastSlot = kSlotCount - 1;

constexpr int countBoxes()
{
    int count = 1; // the bill's
    for (const Slot& slot : kSlots)
        if (slot.box.comboBox)
            ++count;
    return count;
}

inline constexpr int kBoxCount = countBoxes();

// The destination boxes, 1 to kBoxCount, at index box - 1: the bill's, then
// the slots' own in slot order.
constexpr std::array<Box, kBoxCount> listBoxes()
{
    std::array<Box, kBoxCount> boxes {};
    boxes[0] = kBillDestination;
    int next = 1;
    for (const Slot& slot : kSlots)
        if (slot.box.comboBox)
            boxes[next++] = slot.box;
    return boxes;
}

inline constexpr std::array<Box, kBoxCount> kBoxes = listBoxes();

constexpr bool isSlot(int slot)
{
    return slot >= kFirstSlot && slot <= kLastSlot;
}

constexpr bool isBox(int box)
{
    return box >= 1 && box <= kBoxCount;
}

constexpr const Box& box(int box)
{
    return kBoxes[box - 1];
}

constexpr bool hasPortField(int slot)
{
    return isSlot(slot) && kSlots[slot].portField != nullptr;
}

// The sends a slot's tickets have: those before the first with box 0.
constexpr int sendCount(const Slot& slot)
{
    int count = 0;
    while (count < static_cast<int>(slot.sends.size()) && slot.sends[count].box != 0)
        ++count;
    return count;
}

// The range of slots as the operator reads it: "0 a 5".
inline constexpr std::array<char, 6> kRangeWords
    = { static_cast<char>('0' + kFirstSlot), ' ', 'a', ' ', static_cast<char>('0' + kLastSlot), '\0' };

// What the table must hold for everyone reading it to be right.
constexpr bool sendsAreSound()
{
    for (const Slot& slot : kSlots) {
        const int count = sendCount(slot);
        for (int i = 0; i < count; ++i)
            if (!isBox(slot.sends[i].box) || slot.sends[i].box == kBillBox
                || !hasPortField(slot.sends[i].portOf))
                return false;
        for (int i = count; i < static_cast<int>(slot.sends.size()); ++i)
            if (slot.sends[i].box != 0)
                return false; // a send after an unused one would be lost
    }
    return true;
}

constexpr bool controlsAreNamed()
{
    for (const Box& b : kBoxes)
        if (!b.comboBox || !b.addressBox || !b.addressField || b.line < 0 || b.addressLine < 0)
            return false;
    for (const Slot& slot : kSlots)
        if ((slot.portField == nullptr) != (slot.portLine < 0))
            return false;
    return true;
}

// mesa.imp holds one character.
static_assert(kFirstSlot == 0 && kLastSlot <= 9, "a slot is one digit in mesa.imp");
static_assert(kBoxCount >= 1, "box 1 is the bill's");
static_assert(sendsAreSound(), "every send names a kitchen box and a slot with a port path field");
static_assert(controlsAreNamed(), "every box names its controls and lines; a port field has a line");

} // namespace PrinterSlots
