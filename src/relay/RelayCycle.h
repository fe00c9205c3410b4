#pragma once

#include "relay/ClosePass.h"
#include "relay/KitchenPass.h"

struct RelayContext;

// One relay cycle: the kitchen pass, the purge of transferred items, then the
// close-account pass. The caller switches the relay timer off before and on
// after, so cycles never overlap.
class RelayCycle {
public:
    explicit RelayCycle(RelayContext& ctx)
        : m_ctx(ctx)
        , m_kitchen(ctx)
        , m_close(ctx)
    {
    }

    void setWalkMode(WalkMode mode) { m_mode = mode; }

    // Runs the cycle; an error ends it and passes to the caller. Work done
    // before the error stays done.
    void run();

    // Runs the cycle and hands an error that ended it to the notices instead
    // of the caller. Returns false when the cycle ended early.
    bool runReported();

private:
    RelayContext& m_ctx;
    KitchenPass m_kitchen;
    ClosePass m_close;
    WalkMode m_mode = WalkMode::Pruned;
};
