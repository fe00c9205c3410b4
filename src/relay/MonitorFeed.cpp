/*
 * Writes one kitchen-monitor row through the Atualiza query, stamped with the clock's current time
 * in regional format; execute errors propagate to the caller.
 */
#include "relay/MonitorFeed.h"

#include "db/Databases.h"
#include "db/Statements.h"
#include "relay/Clock.h"
#include "relay/PendingItem.h"

void InsertMonitorRow(Databases& dbs, const PendingItem& item, const QString& tableKey, int identifier,
    const Clock& clock, const RegionalSettings& rs)
{
    dbs.Atualiza.setSql(Statements::monitorRow(identifier, rs.dateTimeText(clock.now()), tableKey,
        item.vendText, item.nomep, item.quant, item.texto));
    dbs.Atualiza.execute();
}
