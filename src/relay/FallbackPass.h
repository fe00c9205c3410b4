#pragma once

#include "config/FallbackSettings.h"
#include "relay/FallbackWatch.h"
#include "relay/RelayJournal.h"

struct RelayContext;

// Sends kitchen tickets that did not print to their slot's fallback printer
// (Reserva.INI), once. Runs at the start of every cycle, before the kitchen
// pass, which then sends what it diverted through the journal's one send
// protocol (EntrySender):
// 1. it reads the fallback settings into the context (ctx.fallbacks);
// 2. a job whose cancel the journal records as under way (a crash, or a
//    print system that did not answer) is cancelled again;
// 3. a ticket whose printer refused it (a send that failed and cannot have
//    happened) is diverted at once: there is no job to cancel;
// 4. a watched job not printed within the settings' seconds is diverted:
//    recorded first, then cancelled; when the cancel is refused because it
//    printed, the fallback does not go and the notices say so.
// A ticket goes to a fallback at most once, and the fallback send has no
// fallback of its own. Without fallback printers nothing changes.
class FallbackPass {
public:
    FallbackPass(RelayContext& ctx, RelayJournal& journal, FallbackWatch& watch)
        : m_ctx(ctx)
        , m_journal(journal)
        , m_watch(watch)
    {
    }

    // A lost database connection passes to the caller; print system errors
    // leave what they concern to the next cycle.
    void run();

    // How far back a restart watches the journal's printer sends again.
    static constexpr int kRecoverSeconds = 10 * 60;

private:
    void recover();
    void divertRefused();
    void divertOverdue();
    void withdraw(RelayJournal::Entry& entry, int jobId);
    void tell(const RelayJournal::Entry& entry, const QString& destination, const QString& reason);

    RelayContext& m_ctx;
    RelayJournal& m_journal;
    FallbackWatch& m_watch;
    FallbackSettingsFile m_file;
    bool m_recovered = false;
};
