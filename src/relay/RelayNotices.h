#pragma once

#include <QDateTime>
#include <QString>

// A kitchen ticket whose output failed: the items were transferred all the
// same, so the operator must see what did not reach the kitchen.
struct OutputFailure {
    QDateTime when;
    QString tableKey;
    QString waiter;
    int slot = 0;
    QString destination;
    QString reason;
};

// What the relay tells the operator. The window shows failed outputs as a
// notice that stays until dismissed, and a cycle error in one message box.
class RelayNotices {
public:
    virtual ~RelayNotices() = default;
    virtual void outputFailed(const OutputFailure& failure) = 0;
    virtual void cycleFailed(const QString& message) = 0;
};
