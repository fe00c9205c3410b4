#pragma once

#include "relay/BillSettingsReader.h"

struct RelayContext;

// The close-account pass: every close request of the tablet queue, in the
// order the database returns them, gets its conference bill; the account
// header is marked (STATUS 1) before the bill is sent, and the request is
// deleted after. Errors pass to the caller; an unfinished request stays and is
// handled again by a later pass.
class ClosePass {
public:
    explicit ClosePass(RelayContext& ctx)
        : m_ctx(ctx)
    {
    }

    void run();

private:
    void handleRequest();

    RelayContext& m_ctx;
    // Holds the shop settings lines from one request to the next: a missing
    // file keeps the lines read last.
    BillSettingsReader m_billSettings;
};
