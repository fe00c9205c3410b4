/*
 * Writes kitchen-monitor rows for a journal entry's items and tells whether each has one. Both
 * send and delivered go through missing, which finds the suite ids still lacking a row.
 */
#include "relay/MonitorSink.h"

#include <QSet>

#include "db/Databases.h"
#include "db/Statements.h"
#include "text/Formatting.h"

QList<int> MonitorSink::missing(const RelayJournal::Entry& entry)
{
    QList<int> ids;
    for (const RelayJournal::Item& item : entry.items)
        ids.append(item.suiteId);
    // A fresh entry, or one with no items, skips the lookup: all its ids count as missing.
    if (entry.fresh || ids.isEmpty())
        return ids;
    Query& q = m_dbs.Atualiza;
    q.setSql(Statements::monitorRowsForIds(ids));
    q.open();
    QSet<int> present;
    for (q.first(); !q.eof(); q.next())
        present.insert(q.fieldAsInteger(QStringLiteral("IDMESA")));
    q.close();
    QList<int> out;
    for (int id : ids)
        if (!present.contains(id))
            out.append(id);
    return out;
}

void MonitorSink::send(const Delivery& d)
{
    const QList<int> ids = missing(d.entry);
    for (const RelayJournal::Item& item : d.entry.items) {
        // Rows carry the entry's creation time, so a resent ticket still shows when it was made.
        if (!ids.contains(item.suiteId))
            continue;
        // The kitchen monitor shows the tablets' text without control characters.
        m_dbs.Atualiza.setSql(Statements::monitorRow(item.suiteId, m_regional.dateTimeText(d.entry.created),
            BlankControlCharacters(d.entry.tableKey), item.row.vendText,
            BlankControlCharacters(item.row.nomep), item.row.quant, BlankControlCharacters(item.row.texto)));
        m_dbs.Atualiza.execute();
    }
}

bool MonitorSink::delivered(const Delivery& d)
{
    return missing(d.entry).isEmpty();
}
