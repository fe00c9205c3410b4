#pragma once

#include <array>

// The printer slots and the destination boxes they send to: the one table
// that the walk, the printer settings file, the window, the problem lists and
// the tablet simulator read. A tablet names a slot in mesa.imp; each slot's
// ticket goes to the destination boxes its sends name, and a box that says
// "Informar Porta" writes to the port path field the send names.
//
// Adding a slot: a row in kSlots (with a row in kBoxes when it has a box of
// its own), and its controls in MainWindow.ui under the names given here. The
// file lines of a new box or field go after the last line of ImpPalm.INI, so
// that the lines a file already has keep their meaning.
namespace PrinterSlots {

// A destination box of the settings window, numbered from 1 in table order:
// its combo box and its line in ImpPalm.INI, and the network address of its
// printer (shown in a group box when the box's text begins with "PS"): the
// group box, its edit field and its line. Box 1 is the bill's.
struct Box {
    const char* comboBox;
    int line;
    const char* addressBox;
    const char* addressField;
    int addressLine;
};

inline constexpr Box kBoxes[] = {
    { "ComboBox1", 0, "GroupBox1", "Edit23", 8 }, // "Impressora Fechar Cupom", the bill
    { "ComboBox2", 1, "GroupBox2", "Edit24", 9 }, // "Impressora B Cozinha (1)"
    { "ComboBox3", 4, "GroupBox3", "Edit25", 10 }, // "Impressora B Cozinha (2)"
    { "ComboBox4", 5, "GroupBox4", "Edit26", 11 }, // "Impressora B Cozinha (3)"
    { "ComboBox5", 6, "GroupBox5", "Edit27", 12 }, // "Impressora B Cozinha (4)"
};

inline constexpr int kBoxCount = static_cast<int>(std::size(kBoxes));
inline constexpr int kBillBox = 1;

// One send of a slot's ticket: the destination box it goes to, and the slot
// whose port path field it writes to when that box says "Informar Porta".
struct Send {
    int box = 0;
    int portOf = 0;
};

// A slot, numbered from 0 in table order: the port path field of its own on
// the port panel ("Imp n") and its line, when it has one, and where its
// tickets go, in order: at most two sends (the journal's DEST1 and DEST2),
// the first unused ones with box 0. A slot without sends takes the tablets'
// items into the suite and prints nothing.
struct Slot {
    const char* portField = nullptr;
    int portLine = -1;
    std::array<Send, 2> sends {};
};

inline constexpr Slot kSlots[] = {
    { "Edit29", 14, {} }, // "Imp 0": no ticket
    { "Edit30", 15, { { { 2, 1 } } } }, // "Imp 1"
    { "Edit31", 16, { { { 3, 2 } } } }, // "Imp 2"
    { "Edit32", 17, { { { 4, 3 } } } }, // "Imp 3"
    { "Edit33", 18, { { { 5, 4 } } } }, // "Imp 4"
    { nullptr, -1, { { { 2, 1 }, { 3, 2 } } } }, // the first kitchen printer, then the second
};

inline constexpr int kSlotCount = static_cast<int>(std::size(kSlots));
inline constexpr int kFirstSlot = 0;
inline constexpr int kLastSlot = kSlotCount - 1;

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
