#pragma once

#include <QDateTime>
#include <QString>

// How far before a ticket's creation a job's creation time may lie and still
// be that ticket's job: the print system stamps jobs in whole seconds by its
// own clock.
inline constexpr int kJobClockSlackSeconds = 2;

// What the print system holds of one job, found by its title: where it is,
// and whether it has printed.
struct PrintJobFacts {
    enum class State {
        Queued, // waiting (a printer switched off keeps it waiting)
        Held, // held in the queue
        Printing,
        Stopped, // its printer stopped
        Printed, // completed
        Cancelled,
        Aborted,
    };

    QString title;
    QString queue;
    int id = 0;
    State state = State::Queued;
    QDateTime created;

    // Waiting, held, printing or stopped: it may still print.
    bool unfinished() const
    {
        return state == State::Queued || state == State::Held || state == State::Printing
            || state == State::Stopped;
    }
};
