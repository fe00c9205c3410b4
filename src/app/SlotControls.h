#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QWidget;

// The controls of a form that the printer slots' table (PrinterSlots.h)
// names: each destination box, its network address box and field, and each
// slot's port path field, found by object name once. A control the table
// names but the form lacks (or one of another kind) is listed in missing()
// and reads as null, as does a control deleted since; every user skips a null
// control, so a form that falls behind the table still starts.
class SlotControls {
public:
    explicit SlotControls(const QWidget& form);

    // Destination box 1 to PrinterSlots::kBoxCount; null outside.
    QComboBox* destinationBox(int box) const;
    // The network address box and field of destination box 1 to kBoxCount.
    QGroupBox* addressBox(int box) const;
    QLineEdit* addressField(int box) const;
    // The port path field of a slot; null for a slot without one.
    QLineEdit* portField(int slot) const;

    // The names of the controls the table names and the form lacks, each as
    // "<name> (<kind>)", in table order.
    const QStringList& missing() const { return m_missing; }

private:
    QList<QPointer<QComboBox>> m_destinationBoxes;
    QList<QPointer<QGroupBox>> m_addressBoxes;
    QList<QPointer<QLineEdit>> m_addressFields;
    QList<QPointer<QLineEdit>> m_portFields;
    QStringList m_missing;
};
