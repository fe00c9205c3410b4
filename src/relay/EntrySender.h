#pragma once

#include <QList>
#include <QString>

#include "output/Destination.h"
#include "relay/RelayJournal.h"

struct RelayContext;
class DestinationSinks;

// The one way a journal entry's document leaves the program, for kitchen
// tickets and bills alike. For each send not yet done:
// - a send that may have happened before (an earlier cycle or run tried it)
//   is asked about where it went, when the settings still name that
//   destination; a send begun to a destination that cannot be asked and not
//   recorded done is in doubt and goes again with the possible-repeat line
//   at its head;
// - it goes where the settings point now (the journal is not an authority);
// - a send to a destination that cannot be asked is recorded as begun
//   before it starts and as done as soon as it returns.
// Every change of the entry goes through the journal.
class EntrySender {
public:
    EntrySender(RelayContext& ctx, RelayJournal& journal, DestinationSinks& sinks)
        : m_ctx(ctx)
        , m_journal(journal)
        , m_sinks(sinks)
    {
    }

    // Sends what of the entry has not gone out to `now` (send i to now[i]).
    // A failure is told to the notices (kitchen tickets) and recorded as the
    // entry's; the other sends are still tried. Returns true when every send
    // is done. A lost database connection passes to the caller.
    bool send(RelayJournal::Entry& entry, const QList<RelayJournal::Send>& now, Destination::Use use);

    // Writes the records of sends that returned and are not written yet.
    void flush();

    // The longest port path the journal keeps; a longer one is refused as a
    // setting.
    static constexpr int kMaxPortPath = 1000;

private:
    bool namedNow(const Destination& destination, const QString& portPath, Destination::Use use) const;

    RelayContext& m_ctx;
    RelayJournal& m_journal;
    DestinationSinks& m_sinks;
};

// True when an output error says that what was under way may have partly
// happened (a destination that did not answer in time, a write cut short).
bool MayHavePartlyHappened(const std::exception& error);
