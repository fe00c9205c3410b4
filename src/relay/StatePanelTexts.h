#pragma once

#include <QDateTime>
#include <QString>

#include "relay/QueueReport.h"
#include "relay/RelayStateLines.h"

class RelayStatus;

// Everything the state panel shows besides the relay's status: the figures
// read from the queue and the journal, what stands in the lists.
struct StatePanelFacts {
    bool cycleRunning = false;
    QDateTime viewerSince; // the print viewer holds the relay since, invalid when closed
    bool queueRead = false;
    QString queueError; // why the queue could not be read
    QueueFigures queue;
    int relayedToday = -1; // -1: could not be read
    int problems = 0; // set aside ("Pendências")
    int hiddenProblems = 0; // hidden by the operator, still failing
    int notices = 0; // listed in "Avisos"
    int unprintedJobs = 0; // print jobs that have not printed
    QString failure; // the newest failure, in the operator's words
};

// One line of the panel and whether it shows in the alarm colour.
struct PanelLine {
    QString text;
    bool alarm = false;
};

// The state panel's texts, without the window.
struct StatePanelTexts {
    RelayStateLines state; // the first two lines
    bool sinceAlarm = false; // the second line in the alarm colour
    PanelLine lastCycle;
    PanelLine queue; // empty text: keep what it shows (not read yet)
    PanelLine relayedToday;
    PanelLine problems;
    PanelLine stuckRows; // empty text: keep what it shows
    // The buttons count what stands, in red while something does.
    PanelLine problemsButton;
    PanelLine noticesButton;
};

StatePanelTexts StatePanelTextsOf(const RelayStatus& status, const StatePanelFacts& facts);
