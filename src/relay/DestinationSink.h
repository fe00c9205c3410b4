#pragma once

#include <QString>

#include "output/Destination.h"
#include "relay/RelayJournal.h"

// One send of a journal entry's document to a destination.
struct Delivery {
    const RelayJournal::Entry& entry;
    int send = 0; // which of the entry's sends (slot 5 has two)
    Destination destination;
    QString portPath; // the slot's port path, for a port destination
};

// One kind of destination. Each kind (printer, port path, viewer, kitchen
// monitor, nothing) is one implementation; the relay picks it by the kind of
// the parsed destination and knows nothing else of it.
class DestinationSink {
public:
    virtual ~DestinationSink() = default;

    // Delivers the document. Throws (OutputError, DbError) when it did not.
    virtual void send(const Delivery& delivery) = 0;

    // Whether a send that an earlier run began, and may have finished before
    // it stopped, is certain to have taken effect. False sends it again, so
    // a sink that cannot tell answers false only where a second copy does no
    // harm.
    virtual bool delivered(const Delivery& delivery) = 0;
};
