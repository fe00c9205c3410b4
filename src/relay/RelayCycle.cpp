#include "relay/RelayCycle.h"

#include <exception>

#include "db/Databases.h"
#include "db/DbError.h"
#include "relay/ItemTransfer.h"
#include "relay/KitchenPass.h"
#include "relay/RelayContext.h"
#include "relay/RelayNotices.h"

RelayCycle::RelayCycle(RelayContext& ctx)
    : m_ctx(ctx)
    , m_journal(ctx.dbs.LogonP)
    , m_sinks(ctx)
    , m_kitchen(ctx, m_journal, m_sinks)
    , m_close(ctx, m_journal, m_sinks)
{
}

void RelayCycle::run()
{
    std::exception_ptr first;
    auto guarded = [&first](auto&& pass) {
        try {
            pass();
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    };
    guarded([this] { m_kitchen.run(m_mode); });
    m_ctx.yield();
    guarded([this] { PurgeTransferred(m_ctx.dbs); });
    guarded([this] { m_close.run(); });
    reportProblems();
    if (first) {
        // The journal's tables may be what failed (dropped meanwhile): the
        // next cycle checks them and makes them again.
        m_journal.checkOnNextLoad();
        std::rethrow_exception(first);
    }
}

bool RelayCycle::runReported()
{
    QString message;
    try {
        run();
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
        for (const RelayJournal::Entry* e : m_journal.open(kind)) {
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
                p.items.append(ItemSummary(item.row));
            p.reason = e->error;
            p.failures = e->failures;
            p.nextTry = e->nextTry;
            out.append(p);
        }
    }
    out.append(m_close.problems());
    return out;
}

void RelayCycle::dismiss(const RelayProblem& problem)
{
    if (problem.entryId != 0)
        m_journal.dismiss(problem.entryId);
    reportProblems();
}

void RelayCycle::reportProblems()
{
    const QList<RelayProblem> now = problems();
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
