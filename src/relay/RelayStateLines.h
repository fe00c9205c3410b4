#pragma once

#include <QDateTime>
#include <QString>

// What the state panel's first two lines say about the relay, without the
// window. In order of weight: another copy holds the database, relaying has
// stopped, the print viewer holds the relay, something failed (a problem set
// aside or a notice not dismissed), everything fine. The panel never says
// "Sem falhas" while a problem or notice stands.
struct RelayStateFacts {
    QString leaseRefusal; // why another copy keeps this one from relaying
    QDateTime leaseRefusedSince;
    QDateTime stoppedSince; // relaying stopped, invalid while it runs
    QString stopReason; // in the operator's words
    QDateTime viewerSince; // the print viewer holds the relay since, invalid when closed
    QDateTime lastCycleEnd; // invalid before the first cycle
    QDateTime runningSince; // the first cycle that went through since the last stop
    int problems = 0; // set aside ("Pendências")
    int hiddenProblems = 0; // hidden from "Pendências" by the operator, still failing
    int notices = 0; // listed in "Avisos"
    QString failure; // the newest failure, in the operator's words
};

struct RelayStateLines {
    enum class Tone { Neutral, Fine, Pause, Alarm };
    QString state; // "Envio funcionando", "Envio parado: ...", ...
    QString since; // the line below it
    Tone tone = Tone::Neutral;
};

RelayStateLines RelayStateLinesOf(const RelayStateFacts& facts);
