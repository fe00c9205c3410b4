#pragma once

#include <functional>

#include <QDateTime>
#include <QString>

#include "output/OutputChannels.h"
#include "relay/RelayJournal.h"
#include "relay/Reprint.h"

// A reprint asked for by the operator, done so that the kitchen never gets a
// dish twice without knowing:
// - the copy carries the reprint mark at its head (Reprint);
// - a job of the document still waiting in a print queue (its printer
//   switched off, say) is cancelled first, so that only the reprint prints
//   when the printer comes back; when it cannot be cancelled nothing is
//   reprinted and the operator is told why;
// - a document whose sends have not gone out (set aside, in doubt) is
//   replaced by the reprint once it went out: the relay no longer sends it
//   (discard), and its items still go to the suite;
// - the reprint is recorded for the history, also when it failed.
class Reprinter {
public:
    // discard gives up an entry's sends that are not done (RelayCycle::discard).
    Reprinter(RelayJournal& journal, OutputChannels& outputs, std::function<bool(qint64)> discard);

    struct Result {
        PrintedJob job;
        QString title; // the reprint's job title (empty for a port or the viewer)
        QString firstCopy; // what became of the first copy, in the operator's words; empty when nothing was done
        QList<PrintJobFacts> cancelled; // the first copy's jobs cancelled
    };

    // Reprints the entry (a reprint row repeats the entry it came from) to
    // the target at `now`. Throws OutputError when it could not; a failure
    // of the output is recorded in the history first.
    Result reprint(const RelayJournal::Entry& entry, const ReprintTarget& target, const QDateTime& now);

private:
    RelayJournal& m_journal;
    OutputChannels& m_outputs;
    std::function<bool(qint64)> m_discard;
};
