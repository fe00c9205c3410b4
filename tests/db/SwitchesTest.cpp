/*
 * Tests Switches, which reads and writes an S or N value per Switch: WaitersCloseAccounts in
 * FECHAR and Promotion in PROMOCAO. It also tests DatabaseStartup, which opens the suite database
 * from the address in SetupRede.Ini and creates the switch tables. The rows are set and read
 * through the pair's helpers, so the checks do not depend on the Switches code they test.
 */
#include <optional>

#include <QFile>

#include <gtest/gtest.h>

#include "config/FileError.h"
#include "db/DatabaseStartup.h"
#include "db/DbError.h"
#include "db/Startup.h"
#include "db/Switches.h"
#include "support/TestDatabases.h"

using testsupport::DatabasePair;
using Switch = Switches::Switch;

TEST(Switches, OnExactlyWhenTheFirstRowHoldsACapitalS)
{
    // Each row literal goes into the insert as SQL text, so "null" inserts a null value and the
    // nullopt case leaves FECHAR empty.
    const struct {
        const char* what;
        std::optional<const char*> row; // the FECHAR row; none: empty table
        bool on;
    } cases[] = {
        { "S", "'S'", true },
        { "small s", "'s'", false },
        { "N", "'N'", false },
        { "empty value", "''", false },
        { "null", "null", false },
        { "empty table", std::nullopt, false },
    };
    DatabasePair pair;
    auto dbs = pair.connect();
    Startup::BootstrapSwitchTables(*dbs);
    // PROMOCAO holds S throughout, so a read that crossed tables would show as Promotion turning
    // off.
    pair.execInterface("insert into PROMOCAO values ('S')");
    Switches switches(*dbs);
    for (const auto& c : cases) {
        // Each case starts from an empty FECHAR, so the first row is the one just inserted.
        pair.execInterface("delete from FECHAR");
        if (c.row)
            pair.execInterface(QStringLiteral("insert into FECHAR values (%1)").arg(QLatin1String(*c.row)));
        EXPECT_EQ(switches.isOn(Switch::WaitersCloseAccounts), c.on) << c.what;
        EXPECT_TRUE(switches.isOn(Switch::Promotion)) << c.what; // the other table untouched
    }
}

TEST(Switches, SetWritesSOrNIntoItsOwnTable)
{
    DatabasePair pair;
    auto dbs = pair.connect();
    Startup::BootstrapSwitchTables(*dbs);
    Switches switches(*dbs);
    // Collects the column named like its table from every row, in the order the select returns
    // them.
    auto values = [&pair](const char* table) {
        QStringList v;
        for (const QVariantMap& row : pair.interfaceRows(QStringLiteral("select * from ") + table))
            v << row.value(QLatin1String(table)).toString();
        return v;
    };

    switches.set(Switch::Promotion, false); // an empty table gets its first row
    EXPECT_EQ(values("PROMOCAO"), QStringList { "N" });
    EXPECT_TRUE(values("FECHAR").isEmpty());
    switches.set(Switch::WaitersCloseAccounts, true);
    switches.set(Switch::Promotion, true);
    EXPECT_EQ(values("FECHAR"), QStringList { "S" });
    EXPECT_EQ(values("PROMOCAO"), QStringList { "S" });
    switches.set(Switch::WaitersCloseAccounts, false);
    EXPECT_EQ(values("FECHAR"), QStringList { "N" });
    EXPECT_FALSE(switches.isOn(Switch::WaitersCloseAccounts));
}

TEST(Switches, MissingTableThrows)
{
    DatabasePair pair;
    auto dbs = pair.connect();
    Switches switches(*dbs);
    // Without BootstrapSwitchTables neither table exists, and both reading and writing throw
    // DbError rather than reporting the switch as off.
    EXPECT_THROW(switches.isOn(Switch::WaitersCloseAccounts), DbError);
    EXPECT_THROW(switches.set(Switch::Promotion, true), DbError);
}

// The server address comes from the settings folder's network setup file; an
// address that does not answer is reported once, then the local database is used.
TEST(DatabaseStartup, AddressFromTheSetupFileThenLocalFallback)
{
    DatabasePair pair;
    testsupport::SettingsFolderGuard guard(pair.folder());
    // The line ends in \r\n, yet the callback receives the address without it, as the check on
    // reported shows.
    pair.writeFile(QStringLiteral("SetupRede.Ini"), "127.0.0.1/1\r\n");
    Databases dbs;
    pair.aim(dbs);
    QStringList reported;
    // This callback returns false, and the checks then expect Logon open on pair.suitePath(), the
    // local database.
    DatabaseStartup startup(dbs, [&reported](const QString& address) {
        reported << address;
        return false;
    });

    startup.openSuiteDatabase();
    EXPECT_EQ(reported, QStringList { "127.0.0.1/1" });
    EXPECT_TRUE(dbs.Logon.isOpen());
    EXPECT_EQ(dbs.Logon.database(), pair.suitePath());

    // LogonP is opened by hand before the tables are created. The second createSwitchTables call
    // must not fail, and only three tables result.
    dbs.LogonP.open();
    startup.createSwitchTables();
    startup.createSwitchTables();
    EXPECT_EQ(pair.interfaceRows("select * from rdb$relations where rdb$relation_name in "
                                 "('FECHAR', 'CONFIG', 'PROMOCAO')")
                  .size(),
        3);
}

TEST(DatabaseStartup, UnreadableSetupFileThrowsBeforeAnyConnection)
{
    DatabasePair pair;
    testsupport::SettingsFolderGuard guard(pair.folder());
    // A file that opens but fails on reading.
    ASSERT_TRUE(QFile::link("/proc/self/mem", pair.folder() + QStringLiteral("/SetupRede.Ini")));
    Databases dbs;
    pair.aim(dbs);
    int reported = 0;
    DatabaseStartup startup(dbs, [&reported](const QString&) {
        ++reported;
        return false;
    });
    // The setup file is read before any connection or callback, so the read error leaves reported
    // at 0 and Logon closed.
    EXPECT_THROW(startup.openSuiteDatabase(), FileError);
    EXPECT_EQ(reported, 0);
    EXPECT_FALSE(dbs.Logon.isOpen());
}
