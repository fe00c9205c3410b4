#pragma once

#include <memory>

#include <QElapsedTimer>
#include <QList>

#include "relay/ClosePass.h"
#include "relay/DestinationSinks.h"
#include "relay/FallbackPass.h"
#include "relay/FallbackWatch.h"
#include "relay/KitchenPass.h"
#include "relay/RelayJournal.h"
#include "relay/RelayLease.h"
#include "relay/RelayNotices.h"

struct RelayContext;

// One relay cycle: the kitchen pass, the purge of transferred items, then the
// close-account pass. The caller switches the relay timer off before and on
// after, so cycles never overlap.
//
// Only the copy of the program that holds the interface database's lease
// (RelayLease) relays: each cycle first renews or takes it, and a copy that
// another one keeps out runs no pass and tells the notices who holds it.
//
// The relay keeps its journal between cycles (in the interface database, and
// the open entries in memory); each pass is guarded on its own, so an error
// of the kitchen pass does not keep the purge and the close-account pass from
// running.
class RelayCycle {
public:
    // The lease is asked for as this process with the settings folder in
    // force, or as the identity given (tests play several copies).
    explicit RelayCycle(RelayContext& ctx, int leaseSeconds = RelayLease::kDefaultSeconds);
    explicit RelayCycle(RelayContext& ctx, RelayLease::Identity me, int leaseSeconds);
    ~RelayCycle();

    void setWalkMode(WalkMode mode) { m_mode = mode; }

    // Runs the cycle; an error that ended a pass passes to the caller once
    // every pass has had its turn (the first one, when several failed). Work
    // done before the error stays done. Runs no pass when another copy holds
    // the lease; an error asking for it passes to the caller.
    void run();

    // Runs the cycle and hands an error that ended a pass to the notices
    // instead of the caller. Returns false when a pass ended early or none
    // ran because another copy holds the lease.
    bool runReported();

    // True when the last cycle held the lease and relayed.
    bool relaying() const { return m_lease.held(); }
    const RelayLease& lease() const { return m_lease; }
    // Renews a held lease when a third of its length has passed since the
    // last renewal: called while a long cycle waits (between its steps, and
    // by the window while a cycle shows a dialog). Never throws.
    void keepLease();

    // What is set aside now: tickets, bills and rows that failed and wait for
    // their next attempt.
    QList<RelayProblem> problems() const;
    // Problems the operator took off the list that still fail.
    int hiddenProblemCount() const;
    // The operator took a problem off the list; it is still tried again now
    // and then, so that nothing is lost or doubled.
    void dismiss(const RelayProblem& problem);
    // The operator delivered the entry by hand (or a reprint took its
    // place): its sends not done are given up (RelayJournal::discard) and its
    // items still go to the suite. Asked while a cycle runs (from a window
    // that answers between its steps), it is done when that cycle's passes
    // have ended, so that no pass holds the entry meanwhile. Returns false
    // when there was nothing to give up. Throws DbError.
    bool discard(qint64 entryId);
    // True while run() runs.
    bool running() const { return m_running; }

    RelayJournal& journal() { return m_passes->journal; }

private:
    // What a run of the relay keeps between cycles. Made again when this copy
    // takes the lease after another copy may have relayed: what it held in
    // memory no longer tells the journal's state.
    struct Passes {
        explicit Passes(RelayContext& ctx);
        RelayJournal journal;
        FallbackWatch watch;
        DestinationSinks sinks;
        FallbackPass fallback;
        KitchenPass kitchen;
        ClosePass close;
    };

    bool takeLease();
    void tellLease();
    void reportProblems();

    RelayContext& m_ctx;
    RelayLease m_lease;
    QElapsedTimer m_sinceRenewal;
    QString m_toldRefusal;
    bool m_relayed = false; // a pass has run in this run
    std::unique_ptr<Passes> m_passes;
    WalkMode m_mode = WalkMode::Grouped;
    QList<RelayProblem> m_reported;
    bool m_running = false;
    QList<qint64> m_deferredDiscards; // asked for while a cycle ran
};
