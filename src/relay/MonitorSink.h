#pragma once

#include "relay/DestinationSink.h"

struct Databases;
struct RegionalSettings;

// The kitchen monitor: one row of the suite's cozinha2 per item, whose idmesa
// is the item's suite id. A row is written only for items that have none, so
// an interrupted ticket never gets a row twice.
class MonitorSink : public DestinationSink {
public:
    MonitorSink(Databases& dbs, const RegionalSettings& regional)
        : m_dbs(dbs)
        , m_regional(regional)
    {
    }
    void send(const Delivery& delivery) override;
    bool delivered(const Delivery& delivery) override;

private:
    QList<int> missing(const RelayJournal::Entry& entry);

    Databases& m_dbs;
    const RegionalSettings& m_regional;
};
