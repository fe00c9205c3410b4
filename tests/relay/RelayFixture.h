#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "RelayFakes.h"
#include "config/LineList.h"
#include "db/Databases.h"
#include "output/PrintDocument.h"
#include "relay/RelayContext.h"
#include "relay/RelayCycle.h"
#include "support/TestDatabases.h"

// A relay on fresh databases with fake settings, recording outputs and
// notices, and a clock fixed at 09/12/2024 21:05:33, under Brazilian regional
// settings.
struct RelayRig {
    testsupport::DatabasePair pair;
    std::unique_ptr<Databases> dbs = pair.connect();
    FakeSettings settings;
    RecordingOutputs outputs;
    RecordingNotices notices;
    FixedClock clock;
    LineList printerSettings;
    PrintDocument printBuffer;
    RelayContext ctx { *dbs, settings, outputs, notices, clock, printerSettings, printBuffer,
        RegionalSettings::brazilian(), QStringLiteral("BAR DO EXEMPLO") };
    RelayCycle cycle { ctx };
};

// The rig as a test fixture, with the settings folder pointed at the
// databases' folder for the whole test.
class RelayFixture : public ::testing::Test, protected RelayRig {
protected:
    testsupport::SettingsFolderGuard folderGuard { pair.folder() };

    QString file(const QString& name) const { return pair.serverFolder().file(name); }
    QList<int> ids(const QString& sql)
    {
        QList<int> out;
        for (const QVariantMap& row : pair.interfaceRows(sql))
            out.append(row.value(QStringLiteral("ID")).toInt());
        return out;
    }
};
