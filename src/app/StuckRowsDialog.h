#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>

#include "relay/QueueReport.h"

class QLabel;
class QTreeWidget;

// The queue rows the relay will never take, each with its id, table,
// waiter, slot, item and why, so that the operator can have them corrected
// at the tablet or in the suite.
class StuckRowsDialog : public QDialog {
    Q_OBJECT

public:
    explicit StuckRowsDialog(QWidget* parent = nullptr);

    void setRows(const QList<StuckRow>& rows);
    // One text per row, as listed.
    QStringList lines() const;

private:
    QLabel* m_heading = nullptr;
    QTreeWidget* m_list = nullptr;
};
