#pragma once

#include <QList>

#include "relay/ClosePass.h"
#include "relay/DestinationSinks.h"
#include "relay/KitchenPass.h"
#include "relay/RelayJournal.h"
#include "relay/RelayNotices.h"

struct RelayContext;

// One relay cycle: the kitchen pass, the purge of transferred items, then the
// close-account pass. The caller switches the relay timer off before and on
// after, so cycles never overlap.
//
// The relay keeps its journal between cycles (in the interface database, and
// the open entries in memory); each pass is guarded on its own, so an error
// of the kitchen pass does not keep the purge and the close-account pass from
// running.
class RelayCycle {
public:
    explicit RelayCycle(RelayContext& ctx);

    void setWalkMode(WalkMode mode) { m_mode = mode; }

    // Runs the cycle; an error that ended a pass passes to the caller once
    // every pass has had its turn (the first one, when several failed). Work
    // done before the error stays done.
    void run();

    // Runs the cycle and hands an error that ended a pass to the notices
    // instead of the caller. Returns false when a pass ended early.
    bool runReported();

    // What is set aside now: tickets, bills and rows that failed and wait for
    // their next attempt.
    QList<RelayProblem> problems() const;
    // The operator took a problem off the list; it is still tried again now
    // and then, so that nothing is lost or doubled.
    void dismiss(const RelayProblem& problem);

    RelayJournal& journal() { return m_journal; }

private:
    void reportProblems();

    RelayContext& m_ctx;
    RelayJournal m_journal;
    DestinationSinks m_sinks;
    KitchenPass m_kitchen;
    ClosePass m_close;
    WalkMode m_mode = WalkMode::Grouped;
    QList<RelayProblem> m_reported;
};
