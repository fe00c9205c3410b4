#pragma once

#include <QString>

struct Databases;
struct PendingItem;
class Clock;
struct RegionalSettings;

// Writes one kitchen-monitor row (cozinha2) for an item of a ticket; idmesa is
// the id of the item's new row in the suite's mesa. Errors pass to the caller.
void InsertMonitorRow(Databases& dbs, const PendingItem& item, const QString& tableKey, int identifier,
    const Clock& clock, const RegionalSettings& rs);
