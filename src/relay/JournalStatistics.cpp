/*
 * Counts and prunes the relay journal through queries on the interface connection. Every public
 * call first checks that RELAY_TICKET and RELAY_ITEM exist, and only a positive answer is cached.
 * pruneDaily wraps pruneBefore with a once-per-date guard.
 */
#include "relay/JournalStatistics.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "text/Formatting.h"

namespace {

// Quotes a moment as an SQL timestamp literal, milliseconds included.
QString stamp(const QDateTime& moment)
{
    return SqlQuote(moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
}

} // namespace

JournalStatistics::JournalStatistics(Connection& interfaceDb)
    : m_db(interfaceDb)
{
}

bool JournalStatistics::tablesExist()
{
    if (m_tablesExist)
        return true;
    Query q(m_db, QStringLiteral("JournalStatistics"));
    q.setSql({ QStringLiteral("select count(*) as N from rdb$relations where rdb$relation_name in "
                              "('RELAY_TICKET', 'RELAY_ITEM')") });
    q.open();
    // Only a count of 2 marks the tables found; otherwise the next call asks again.
    m_tablesExist = q.fieldAsInteger(QStringLiteral("N")) == 2;
    return m_tablesExist;
}

int JournalStatistics::itemsRelayedOn(const QDate& day)
{
    if (!tablesExist())
        return 0;
    const QDateTime from(day, QTime(0, 0));
    Query q(m_db, QStringLiteral("JournalStatistics"));
    // An item counts when its own DONE is set or its ticket has STATE 1; the day runs from
    // midnight up to, not including, the next midnight.
    q.setSql({ QStringLiteral(
        "select count(*) as N from RELAY_ITEM i join RELAY_TICKET t on t.ID = i.TICKET_ID "
        "where (i.DONE = 1 or t.STATE = 1) and t.KIND = 'K' and t.CREATED >= %1 and t.CREATED < %2")
                   .arg(stamp(from), stamp(from.addDays(1))) });
    q.open();
    return q.fieldAsInteger(QStringLiteral("N"));
}

int JournalStatistics::pruneBefore(const QDateTime& moment)
{
    if (!tablesExist())
        return 0;
    const QString old
        = QStringLiteral("select ID from RELAY_TICKET where STATE = 1 and CREATED < %1").arg(stamp(moment));
    Transaction tx(m_db, Transaction::Mode::ReadWrite, 5);
    Query q(m_db, QStringLiteral("JournalStatistics"));
    // Items go first, chosen by the same ticket condition, so none outlives its ticket.
    q.setSql({ QStringLiteral("delete from RELAY_ITEM where TICKET_ID in (%1)").arg(old) });
    q.execute(tx);
    q.setSql(
        { QStringLiteral("delete from RELAY_TICKET where STATE = 1 and CREATED < %1").arg(stamp(moment)) });
    q.execute(tx);
    const int entries = static_cast<int>(q.rowsAffected());
    tx.commit();
    // Reprints go with the days they were made; a journal made before
    // reprints were recorded has no table of them.
    try {
        // Runs after the commit, so a failure here cannot undo the entries already pruned.
        q.setSql({ QStringLiteral("delete from RELAY_REPRINT where CREATED < %1").arg(stamp(moment)) });
        q.execute();
    } catch (const DbError&) {
    }
    return entries;
}

int JournalStatistics::pruneDaily(const QDateTime& now)
{
    if (m_prunedOn == now.date())
        return 0;
    const int entries = pruneBefore(now.addDays(-kKeepDays));
    // Set only after pruneBefore returns, so a prune that throws is tried again on the next call.
    m_prunedOn = now.date();
    return entries;
}
