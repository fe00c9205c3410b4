#pragma once

#include <functional>

#include <QString>

#include "config/FallbackSettings.h"
#include "text/RegionalSettings.h"

struct Databases;
class LiveSettings;
class OutputChannels;
class RelayNotices;
class Clock;
class LineList;
struct PrintDocument;

// Everything a relay cycle works with: the databases, the settings window's
// fields, the output channels and the settings files. What the relay keeps
// between cycles (its journal) is RelayCycle's.
struct RelayContext {
    Databases& dbs;
    LiveSettings& settings;
    OutputChannels& outputs;
    RelayNotices& notices;
    const Clock& clock;
    // The printer settings lines held by the settings window, reloaded from
    // the file before every kitchen ticket (kept when the file is missing).
    LineList& printerSettings;
    // The print buffer every ticket and bill is built in and sent from.
    PrintDocument& printBuffer;
    RegionalSettings regional;
    QString establishmentName;
    // Called between the steps of a long cycle (between tickets, between
    // blocks of statements), so that the window can answer meanwhile.
    std::function<void()> pause = {};
    // The fallback printers of the kitchen slots (Reserva.INI), read again
    // at the start of every cycle; none until then.
    FallbackSettings fallbacks = {};

    void yield() const
    {
        if (pause)
            pause();
    }
};
