#pragma once

#include <QString>
#include <QStringList>

#include "output/Destination.h"
#include "relay/RelayJournal.h"

// One send of a journal entry's document to a destination.
struct Delivery {
    const RelayJournal::Entry& entry;
    int send = 0; // which of the entry's sends (slot 5 has two)
    Destination destination;
    QString portPath; // the slot's port path, for a port destination
    // The lines to send: the entry's document, after a send in doubt with
    // the possible-repeat line at its head.
    QStringList lines;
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
    // it stopped, is certain to have taken effect. False sends it again; a
    // sink that cannot tell answers false.
    virtual bool delivered(const Delivery& delivery) = 0;

    // True for a destination outside the program's databases (a printer, a
    // port path, a device, a share): the journal records each send as begun
    // before it starts and as done as soon as it returns, so that only the
    // send under way at a crash is ever asked about (delivered), and sent
    // again, marked as a possible repeat, when the answer is not a sure yes.
    // What the outside world may or may not still hold (a print system's job
    // history) decides nothing else.
    virtual bool recordsEachSend() const { return false; }
};
