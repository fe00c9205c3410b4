/*
 * Runs relay cycles under the interface database's lease and keeps the relay's per-run state in
 * Passes, which is rebuilt when this copy takes the lease afresh after having relayed. run() takes
 * or renews the lease and wraps the context's pause so that every yield also renews it. It then
 * runs the fallback, kitchen, purge and close-account steps, each under its own guard, applies the
 * discards deferred meanwhile, and reports problems before rethrowing the first error. The notices
 * hear of problems only when the list has changed.
 */
#include "relay/RelayCycle.h"

#include <exception>
#include <utility>

#include "config/SettingsFolder.h"
#include "db/Databases.h"
#include "db/DbError.h"
#include "relay/ItemTransfer.h"
#include "relay/ItemText.h"
#include "relay/KitchenPass.h"
#include "relay/RelayContext.h"
#include "relay/RelayNotices.h"

// Members are built in declaration order, so journal and watch exist before sinks and the passes
// are handed them.
RelayCycle::Passes::Passes(RelayContext& ctx)
    : journal(ctx.dbs.LogonP)
    , sinks(ctx, watch)
    , fallback(ctx, journal, watch)
    , kitchen(ctx, journal, sinks)
    , close(ctx, journal, sinks)
{
}

RelayCycle::RelayCycle(RelayContext& ctx, int leaseSeconds)
    : RelayCycle(ctx, RelayLease::Identity::ofThisProcess(SettingsFolder::path()), leaseSeconds)
{
}

RelayCycle::RelayCycle(RelayContext& ctx, RelayLease::Identity me, int leaseSeconds)
    : m_ctx(ctx)
    , m_lease(ctx.dbs.LogonP, std::move(me), leaseSeconds)
    , m_passes(std::make_unique<Passes>(ctx))
{
}

RelayCycle::~RelayCycle() = default;

bool RelayCycle::takeLease()
{
    try {
        // When renewal throws, the refusal is still told before the error passes on.
        m_lease.renew();
    } catch (...) {
        tellLease();
        throw;
    }
    m_sinceRenewal.start();
    if (m_lease.held() && m_lease.takenAfresh() && m_relayed) {
        // Another copy may have relayed since this run last did: start over
        // from the journal as a fresh start would.
        m_passes = std::make_unique<Passes>(m_ctx);
        m_relayed = false;
    }
    tellLease();
    return m_lease.held();
}

void RelayCycle::tellLease()
{
    const QString refusal = m_lease.refusal();
    // The same refusal cycle after cycle is told only once.
    if (refusal == m_toldRefusal)
        return;
    m_toldRefusal = refusal;
    m_ctx.notices.relayLeaseChanged(refusal);
}

void RelayCycle::keepLease()
{
    // With a 60-second lease this renews once 20000 ms have passed; it does nothing when the lease
    // is not held or was never renewed.
    if (!m_lease.held() || !m_sinceRenewal.isValid()
        || m_sinceRenewal.elapsed() < m_lease.seconds() * 1000 / 3)
        return;
    try {
        m_lease.renew();
        m_sinceRenewal.start();
    } catch (...) {
        // Tried again at the next pause or cycle; the claim lasts meanwhile.
        return;
    }
    // Lost in the middle of a cycle: the cycle ends as it began, the next
    // one runs no pass.
    tellLease();
}

void RelayCycle::run()
{
    m_running = true;
    // The guard clears m_running on every exit, including a throw from takeLease.
    struct Running {
        bool& flag;
        ~Running() { flag = false; }
    } running { m_running };
    if (!takeLease())
        return;
    // Set before any pass runs, so a later fresh take of the lease rebuilds Passes.
    m_relayed = true;
    // A long cycle keeps its lease while it lets the window answer.
    const std::function<void()> outer = m_ctx.pause;
    m_ctx.pause = [this, outer] {
        if (outer)
            outer();
        keepLease();
    };
    // Puts the outer pause back on every exit; otherwise the context would keep a lambda that
    // captures this.
    struct Restore {
        RelayContext& ctx;
        std::function<void()> pause;
        ~Restore() { ctx.pause = std::move(pause); }
    } restore { m_ctx, outer };

    std::exception_ptr first;
    // Only the first error is kept; later ones are dropped, and every pass still gets its turn.
    auto guarded = [&first](auto&& pass) {
        try {
            pass();
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    };
    // Tickets that did not print go to their fallback printers first, so
    // that the kitchen pass sends them in this cycle.
    guarded([this] { m_passes->fallback.run(); });
    guarded([this] { m_passes->kitchen.run(m_mode); });
    // The window answers here between kitchen and purge, and the lease is renewed when due.
    m_ctx.yield();
    guarded([this] { PurgeTransferred(m_ctx.dbs); });
    guarded([this] { m_passes->close.run(); });
    // The passes are over, so discards asked from here on are done at once, not deferred.
    m_running = false;
    // Each id leaves the list before its discard; if one throws, the ids after it wait for the
    // next cycle.
    guarded([this] {
        while (!m_deferredDiscards.isEmpty())
            m_passes->journal.discard(m_deferredDiscards.takeFirst());
    });
    // Problems are reported even when a pass failed, before the error is rethrown.
    reportProblems();
    if (first) {
        // The journal's tables may be what failed (dropped meanwhile): the
        // next cycle checks them and makes them again.
        m_passes->journal.checkOnNextLoad();
        std::rethrow_exception(first);
    }
}

bool RelayCycle::runReported()
{
    QString message;
    try {
        run();
        // run() returns normally when another copy holds the lease; tellLease has already told the
        // refusal, so no failure is noted.
        if (!m_lease.held())
            return false;
        m_ctx.notices.cycleSucceeded();
        return true;
    } catch (const DbError& e) {
        message = e.text();
    } catch (const std::exception& e) {
        message = QString::fromStdString(e.what());
    } catch (...) {
        message = QStringLiteral("Erro desconhecido no ciclo de envio.");
    }
    m_ctx.notices.cycleFailed(message);
    return false;
}

QList<RelayProblem> RelayCycle::problems() const
{
    QList<RelayProblem> out;
    for (RelayJournal::Kind kind : { RelayJournal::Kind::Kitchen, RelayJournal::Kind::Bill }) {
        for (const RelayJournal::Entry* e : m_passes->journal.open(kind)) {
            // Entries without an error, or dismissed by the operator, stay off the list.
            if (e->error.isEmpty() || e->dismissed)
                continue;
            RelayProblem p;
            p.entryId = e->id;
            p.since = e->created;
            p.what = kind == RelayJournal::Kind::Bill ? QStringLiteral("conta") : QStringLiteral("pedido");
            p.tableKey = e->tableKey;
            p.waiter = e->waiterName;
            p.slot = kind == RelayJournal::Kind::Bill ? -1 : e->slot;
            for (const RelayJournal::Item& item : e->items)
                p.items.append(ItemText(item.row, m_ctx.regional));
            p.reason = e->error;
            p.failures = e->failures;
            p.nextTry = e->nextTry;
            out.append(p);
        }
    }
    out.append(m_passes->close.problems());
    return out;
}

int RelayCycle::hiddenProblemCount() const
{
    int hidden = 0;
    for (RelayJournal::Kind kind : { RelayJournal::Kind::Kitchen, RelayJournal::Kind::Bill })
        for (const RelayJournal::Entry* e : std::as_const(m_passes->journal).open(kind))
            if (!e->error.isEmpty() && e->dismissed)
                ++hidden;
    return hidden;
}

void RelayCycle::dismiss(const RelayProblem& problem)
{
    // A problem with entryId 0 has no journal entry to dismiss; the list is still reported again.
    if (problem.entryId != 0)
        m_passes->journal.dismiss(problem.entryId);
    reportProblems();
}

bool RelayCycle::discard(qint64 entryId)
{
    // While a cycle runs, true is returned at once, and an id asked twice is queued once.
    if (m_running) {
        if (!m_deferredDiscards.contains(entryId))
            m_deferredDiscards.append(entryId);
        return true;
    }
    const bool discarded = m_passes->journal.discard(entryId);
    reportProblems();
    return discarded;
}

void RelayCycle::reportProblems()
{
    const QList<RelayProblem> now = problems();
    // Only entryId, reason, failures and tableKey are compared, position by position, so a change
    // of nextTry alone tells the notices nothing.
    auto same = [](const QList<RelayProblem>& a, const QList<RelayProblem>& b) {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i)
            if (a[i].entryId != b[i].entryId || a[i].reason != b[i].reason || a[i].failures != b[i].failures
                || a[i].tableKey != b[i].tableKey)
                return false;
        return true;
    };
    if (same(now, m_reported))
        return;
    m_reported = now;
    m_ctx.notices.problemsChanged(now);
}
