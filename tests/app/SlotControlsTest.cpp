#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/SlotControls.h"
#include "config/PrinterSlots.h"

namespace {

// A form with every control the printer slots' table names, less those given.
// A name in wrongKind gets a plain widget of that name instead.
void addControls(QWidget& form, const QStringList& leftOut, const QStringList& wrongKind = {})
{
    auto add = [&](auto* control, const char* name) {
        const QString objectName = QLatin1String(name);
        if (leftOut.contains(objectName)) {
            delete control;
            return;
        }
        if (wrongKind.contains(objectName)) {
            delete control;
            auto* plain = new QWidget(&form);
            plain->setObjectName(objectName);
            return;
        }
        control->setObjectName(objectName);
    };
    for (const PrinterSlots::Box& box : PrinterSlots::kBoxes) {
        add(new QComboBox(&form), box.comboBox);
        // The address field inside its group box, as on the real form.
        const QString groupName = QLatin1String(box.addressBox);
        const bool groupThere = !leftOut.contains(groupName) && !wrongKind.contains(groupName);
        auto* group = new QGroupBox(&form);
        add(group, box.addressBox);
        add(new QLineEdit(groupThere ? static_cast<QWidget*>(group) : &form), box.addressField);
    }
    for (const PrinterSlots::Slot& slot : PrinterSlots::kSlots)
        if (slot.portField)
            add(new QLineEdit(&form), slot.portField);
}

} // namespace

TEST(SlotControlsTest, FindsEveryControlTheTableNamesByItsName)
{
    QWidget form;
    addControls(form, {});
    const SlotControls controls(form);
    EXPECT_TRUE(controls.missing().isEmpty()) << controls.missing().join(QLatin1String(", ")).toStdString();
    for (int box = 1; box <= PrinterSlots::kBoxCount; ++box) {
        ASSERT_NE(controls.destinationBox(box), nullptr) << box;
        EXPECT_EQ(controls.destinationBox(box)->objectName(), QLatin1String(PrinterSlots::box(box).comboBox));
        EXPECT_EQ(controls.addressBox(box)->objectName(), QLatin1String(PrinterSlots::box(box).addressBox));
        EXPECT_EQ(
            controls.addressField(box)->objectName(), QLatin1String(PrinterSlots::box(box).addressField));
    }
    for (int slot = PrinterSlots::kFirstSlot; slot <= PrinterSlots::kLastSlot; ++slot) {
        if (PrinterSlots::hasPortField(slot))
            EXPECT_EQ(
                controls.portField(slot)->objectName(), QLatin1String(PrinterSlots::kSlots[slot].portField));
        else
            EXPECT_EQ(controls.portField(slot), nullptr) << slot;
    }
    // Outside the table there is nothing.
    for (int box : { 0, -1, PrinterSlots::kBoxCount + 1 }) {
        EXPECT_EQ(controls.destinationBox(box), nullptr) << box;
        EXPECT_EQ(controls.addressBox(box), nullptr) << box;
        EXPECT_EQ(controls.addressField(box), nullptr) << box;
    }
    for (int slot : { -1, PrinterSlots::kSlotCount })
        EXPECT_EQ(controls.portField(slot), nullptr) << slot;
}

// A form behind the table: the controls it lacks, or has as another kind of
// widget, are listed by name and read as null; the others are found.
TEST(SlotControlsTest, AControlTheFormLacksIsListedAndReadsAsNull)
{
    QWidget form;
    addControls(
        form, { QStringLiteral("GroupBox3"), QStringLiteral("Edit31") }, { QStringLiteral("ComboBox5") });
    const SlotControls controls(form);
    EXPECT_EQ(controls.missing(),
        (QStringList { QStringLiteral("GroupBox3 (QGroupBox)"), QStringLiteral("ComboBox5 (QComboBox)"),
            QStringLiteral("Edit31 (QLineEdit)") }));
    EXPECT_EQ(controls.addressBox(3), nullptr);
    EXPECT_NE(controls.addressField(3), nullptr); // Edit25 is on the form, outside any group box
    EXPECT_EQ(controls.destinationBox(5), nullptr);
    EXPECT_EQ(controls.portField(2), nullptr);
    EXPECT_NE(controls.destinationBox(4), nullptr);
    EXPECT_NE(controls.portField(3), nullptr);
}

TEST(SlotControlsTest, AControlDeletedLaterReadsAsNull)
{
    QWidget form;
    addControls(form, {});
    const SlotControls controls(form);
    delete controls.addressBox(2); // its address field with it
    delete controls.portField(4);
    EXPECT_EQ(controls.addressBox(2), nullptr);
    EXPECT_EQ(controls.addressField(2), nullptr);
    EXPECT_EQ(controls.portField(4), nullptr);
    EXPECT_NE(controls.addressBox(1), nullptr);
}
