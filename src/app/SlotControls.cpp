/*
 * Looks up, once, each control of the form that the printer slots' table names, keeping them in
 * lists in table order, and hands them out by box number (from 1) or slot index (from 0). A failed
 * lookup leaves a null entry and adds "<name> (<kind>)" to missing().
 */
#include "app/SlotControls.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>

#include "config/PrinterSlots.h"

namespace {

template <typename Control>
QPointer<Control> find(const QWidget& form, const char* name, const char* kind, QStringList& missing)
{
    // findChild matches by object name and by type, so a control of the wrong kind also comes back
    // null and is counted as missing.
    Control* control = form.findChild<Control*>(QLatin1String(name));
    if (!control)
        missing.append(QStringLiteral("%1 (%2)").arg(QLatin1String(name), QLatin1String(kind)));
    return control;
}

template <typename Control> Control* at(const QList<QPointer<Control>>& controls, qsizetype index)
{
    // Any index outside the list, including -1 from box 0, yields null instead of failing.
    return index >= 0 && index < controls.size() ? controls[index].data() : nullptr;
}

} // namespace

SlotControls::SlotControls(const QWidget& form)
{
    for (const PrinterSlots::Box& box : PrinterSlots::kBoxes) {
        m_destinationBoxes.append(find<QComboBox>(form, box.comboBox, "QComboBox", m_missing));
        m_addressBoxes.append(find<QGroupBox>(form, box.addressBox, "QGroupBox", m_missing));
        m_addressFields.append(find<QLineEdit>(form, box.addressField, "QLineEdit", m_missing));
    }
    for (const PrinterSlots::Slot& slot : PrinterSlots::kSlots)
        m_portFields.append(
            slot.portField ? find<QLineEdit>(form, slot.portField, "QLineEdit", m_missing) : nullptr);
}

QComboBox* SlotControls::destinationBox(int box) const
{
    // Box numbers start at 1, so box 1 reads entry 0.
    return at(m_destinationBoxes, box - 1);
}

QGroupBox* SlotControls::addressBox(int box) const
{
    return at(m_addressBoxes, box - 1);
}

QLineEdit* SlotControls::addressField(int box) const
{
    return at(m_addressFields, box - 1);
}

QLineEdit* SlotControls::portField(int slot) const
{
    // Slots are indexed from 0, as kSlots is, with no shift.
    return at(m_portFields, slot);
}
