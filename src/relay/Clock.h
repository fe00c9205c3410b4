#pragma once

#include <QDateTime>

// The local clock, behind an interface so that documents can be built at a
// fixed moment in tests.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

class SystemClock : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};
