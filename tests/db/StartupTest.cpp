#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>

#include "config/FileError.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/Startup.h"
#include "support/TestDatabases.h"

using testsupport::DatabasePair;
using testsupport::ServerFolder;
using testsupport::SettingsFolderGuard;

namespace {

// One input to ResolveServerAddress, each run in a fresh folder.
struct AddressCase {
    const char* what;
    std::optional<QByteArray> file; // content of SetupRede.Ini; none: no file
    QString address; // expected address ("" none)
};

// Lists user tables in creation order (by relation id), trimmed of CHAR padding, so tests can
// check which tables exist and in what order.
QStringList userTables(DatabasePair& pair)
{
    QStringList names;
    for (const QVariantMap& row : pair.interfaceRows("select RDB$RELATION_NAME from RDB$RELATIONS "
                                                     "where RDB$SYSTEM_FLAG = 0 order by RDB$RELATION_ID"))
        names << row["RDB$RELATION_NAME"].toString().trimmed();
    return names;
}

} // namespace

TEST(Startup, ServerAddressAndSuiteDatabaseName)
{
    const AddressCase cases[] = {
        { "no file", std::nullopt, "" },
        { "address", QByteArray("192.168.0.10\r\n"), "192.168.0.10" },
        { "eight characters", QByteArray("10.0.0.1"), "10.0.0.1" },
        { "seven characters", QByteArray("1.2.3.4\r\n"), "" },
        { "host name", QByteArray("servidor01\r\n"), "" },
        { "blanks kept", QByteArray(" 192.168.0.10 \r\n"), " 192.168.0.10 " },
        { "only line 0 counts", QByteArray("\r\n192.168.0.10\r\n"), "" },
        { "blank line 0", QByteArray("   \r\n192.168.0.10\r\n"), "" },
        { "lone LF ends the line", QByteArray("10.0.0.12\nsecond"), "10.0.0.12" },
        { "lone CR ends the line", QByteArray("10.0.0.12\rsecond"), "10.0.0.12" },
        { "seven characters with blanks", QByteArray("  1.2.3.4  "), "" },
        { "port form", QByteArray("127.0.0.1/3051"), "127.0.0.1/3051" },
        { "empty file", QByteArray(), "" },
        { "Windows-1252 text", QByteArray("1234567\xe9"), QStringLiteral("1234567é") },
    };
    for (const AddressCase& c : cases) {
        ServerFolder folder;
        SettingsFolderGuard guard(folder.path());
        if (c.file)
            folder.writeFile("SetupRede.Ini", *c.file);
        const QString address = Startup::ResolveServerAddress(folder.file("SetupRede.Ini"));
        EXPECT_EQ(address, c.address) << c.what;

        const QString local = folder.file("KAVRZELBOR20.FDB");
        // The suite name is the local file in the folder, prefixed with "address:" only when an
        // address was found.
        const QString expectedName = c.address.isEmpty() ? local : c.address + ":" + local;
        EXPECT_EQ(Startup::SuiteDatabaseName(address), expectedName) << c.what;
    }
}

TEST(Startup, UnreadableNetworkSetupFileThrows)
{
    ServerFolder folder;
    // A file that opens but fails on reading.
    ASSERT_TRUE(QFile::link("/proc/self/mem", folder.file("SetupRede.Ini")));
    EXPECT_THROW(Startup::ResolveServerAddress(folder.file("SetupRede.Ini")), FileError);
}

TEST(Startup, InterfaceDatabaseIsOpenedThroughTheLocalServer)
{
    DatabasePair pair;
    SettingsFolderGuard guard(pair.folder());
    Databases dbs;
    Startup::OpenInterfaceDatabase(dbs.LogonP);
    EXPECT_TRUE(dbs.LogonP.isOpen());
    EXPECT_EQ(dbs.LogonP.attachString(), "127.0.0.1:" + pair.interfacePath());

    // A folder without databases makes the open throw DbError.
    DatabasePair empty(DatabasePair::Create::None);
    SettingsFolderGuard emptyGuard(empty.folder());
    Databases missing;
    EXPECT_THROW(Startup::OpenInterfaceDatabase(missing.LogonP), DbError);
}

TEST(Startup, SuiteDatabaseAtAnAddressThatAnswers)
{
    DatabasePair pair;
    SettingsFolderGuard guard(pair.folder());
    Databases dbs;
    // Counts dialog calls; an answering server must show none.
    int dialogs = 0;
    Startup::OpenSuiteDatabase(dbs.Logon, "127.0.0.1", [&](const QString&) {
        ++dialogs;
        return false;
    });
    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(dbs.Logon.isOpen());
    EXPECT_EQ(dbs.Logon.database(), "127.0.0.1:" + pair.suitePath());
}

TEST(Startup, UnreachableAddressShowsTheDialogOnceThenUsesTheLocalDatabase)
{
    DatabasePair pair;
    SettingsFolderGuard guard(pair.folder());
    pair.insertWaiter({ .id = 1, .codigo = 3, .nome = "Ana" });
    Databases dbs;
    QStringList dialogs;
    QElapsedTimer timer;
    timer.start();
    // Host 127.0.0.1, port 1: nothing listens there.
    Startup::OpenSuiteDatabase(dbs.Logon, "127.0.0.1/1", [&](const QString& address) {
        // The dialog runs while Logon is still closed, before any fallback.
        EXPECT_FALSE(dbs.Logon.isOpen());
        dialogs << address;
        return false;
    });
    // The dialog is called once, with the address as given, port form included.
    EXPECT_EQ(dialogs, QStringList { "127.0.0.1/1" });
    ASSERT_TRUE(dbs.Logon.isOpen());
    // No address prefix: the local file was opened instead.
    EXPECT_EQ(dbs.Logon.database(), pair.suitePath());
    dbs.Vendedor.setSql({ "select * from vendedor " });
    dbs.Vendedor.open();
    EXPECT_EQ(dbs.Vendedor.fieldAsText("Nome"), "Ana");
    // A refused port fails quickly, so the whole fallback stays under 30 seconds.
    EXPECT_LT(timer.elapsed(), 30000);
}

// The dialog's handler says the server came back (its retry reached it):
// start-up uses the server after all, not the local database.
TEST(Startup, ServerThatAnswersWhileTheDialogIsUpIsUsed)
{
    DatabasePair pair(DatabasePair::Create::InterfaceOnly);
    SettingsFolderGuard guard(pair.folder());
    Databases dbs;
    int dialogs = 0;
    // The suite database does not exist yet, so at first the server does not answer.
    EXPECT_FALSE(Startup::SuiteDatabaseAnswers("127.0.0.1"));
    Startup::OpenSuiteDatabase(dbs.Logon, "127.0.0.1", [&](const QString& address) {
        ++dialogs;
        // The handler creates the suite database and reports whether it answers now; a true result
        // makes start-up use the server.
        testsupport::createDatabase(pair.suitePath(), testsupport::suiteSchema());
        return Startup::SuiteDatabaseAnswers(address);
    });
    EXPECT_EQ(dialogs, 1);
    ASSERT_TRUE(dbs.Logon.isOpen());
    EXPECT_EQ(dbs.Logon.database(), "127.0.0.1:" + pair.suitePath());
    dbs.Logon.close();
    // Dropped after closing, since the pair only created the interface database here.
    testsupport::dropDatabase(pair.suitePath());
}

// A server said to answer that is gone again when start-up gets to it:
// the local database, as after "Conectar".
TEST(Startup, ServerGoneAgainFallsBackToTheLocalDatabase)
{
    DatabasePair pair;
    SettingsFolderGuard guard(pair.folder());
    Databases dbs;
    // The handler claims the server answers, but port 1 still refuses, so start-up falls back.
    Startup::OpenSuiteDatabase(dbs.Logon, "127.0.0.1/1", [&](const QString&) { return true; });
    ASSERT_TRUE(dbs.Logon.isOpen());
    EXPECT_EQ(dbs.Logon.database(), pair.suitePath());
}

TEST(Startup, LocalFallbackThatFailsToo)
{
    DatabasePair pair(DatabasePair::Create::InterfaceOnly);
    SettingsFolderGuard guard(pair.folder());
    Databases dbs;
    int dialogs = 0;
    // The server is unreachable and there is no local suite database: the dialog shows once and
    // the fallback's error is thrown.
    EXPECT_THROW(Startup::OpenSuiteDatabase(dbs.Logon, "127.0.0.1/1",
                     [&](const QString&) {
                         ++dialogs;
                         return false;
                     }),
        DbError);
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(dbs.Logon.isOpen());
}

TEST(Startup, NoAddressAndNoLocalDatabaseLeavesLogonClosedSilently)
{
    DatabasePair pair(DatabasePair::Create::InterfaceOnly);
    SettingsFolderGuard guard(pair.folder());
    Databases dbs;
    int dialogs = 0;
    // With an empty address there is no server to try and no dialog, and a missing local file is
    // not yet an error.
    EXPECT_NO_THROW(Startup::OpenSuiteDatabase(dbs.Logon, "", [&](const QString&) {
        ++dialogs;
        return false;
    }));
    EXPECT_EQ(dialogs, 0);
    EXPECT_FALSE(dbs.Logon.isOpen());
    // The name is stored even though the attach failed, which lets a later statement open it.
    EXPECT_EQ(dbs.Logon.database(), pair.suitePath());

    // The first statement opens it once the database is there.
    pair.createSuite();
    dbs.TabMesa.setSql({ "select * from CabMesa " });
    dbs.TabMesa.open();
    EXPECT_TRUE(dbs.Logon.isOpen());
}

TEST(Startup, BootstrapCreatesTheSwitchTablesOnceInOrder)
{
    DatabasePair pair;
    auto dbs = pair.connect();
    const quint64 before = dbs->LogonP.statementCount();
    Startup::BootstrapSwitchTables(*dbs);
    EXPECT_EQ(dbs->LogonP.statementCount() - before, 6u); // three probes, three creates
    EXPECT_EQ(userTables(pair), QStringList({ "MESA", "FECHAR", "CONFIG", "PROMOCAO" }));
    for (const char* table : { "FECHAR", "CONFIG", "PROMOCAO" })
        EXPECT_TRUE(pair.interfaceRows(QStringLiteral("select * from ") + table).isEmpty()) << table;
    const auto config = pair.interfaceRows("select trim(RDB$FIELD_NAME) as NAME from RDB$RELATION_FIELDS "
                                           "where RDB$RELATION_NAME = 'CONFIG' order by RDB$FIELD_POSITION");
    QStringList columns;
    for (const QVariantMap& row : config)
        columns << row["NAME"].toString();
    // CONFIG's columns, in position order.
    EXPECT_EQ(columns, QStringList({ "COVER", "SERV", "VLRCOVER", "VLRSERV" }));

    // Second start: only the three probes.
    const quint64 second = dbs->LogonP.statementCount();
    Startup::BootstrapSwitchTables(*dbs);
    EXPECT_EQ(dbs->LogonP.statementCount() - second, 3u);
    EXPECT_EQ(userTables(pair), QStringList({ "MESA", "FECHAR", "CONFIG", "PROMOCAO" }));
    // erro2 is left open on the last probe, the PROMOCAO one, whose lines are its SQL.
    EXPECT_TRUE(dbs->erro2.isOpen());
    EXPECT_EQ(dbs->erro2.lines(),
        QStringList { "select * from rdb$relation_fields  where RDB$RELATION_FIELDS.rdb$relation_name = "
                      "'PROMOCAO'" });
}

TEST(Startup, BootstrapCreatesOnlyWhatIsMissing)
{
    DatabasePair pair;
    pair.execInterface("CREATE TABLE CONFIG (X INTEGER)");
    auto dbs = pair.connect();
    Startup::BootstrapSwitchTables(*dbs);
    // CONFIG already existed, so it keeps its place and only FECHAR and PROMOCAO are added after
    // it.
    EXPECT_EQ(userTables(pair), QStringList({ "MESA", "CONFIG", "FECHAR", "PROMOCAO" }));
}

TEST(Startup, BootstrapIgnoresErrors)
{
    ServerFolder folder;
    Databases dbs;
    dbs.LogonP.setHost("127.0.0.1");
    dbs.LogonP.setDatabase(folder.file("MISSING.FDB"));
    // The attach failure inside the bootstrap is swallowed.
    EXPECT_NO_THROW(Startup::BootstrapSwitchTables(dbs));
    EXPECT_EQ(dbs.LogonP.statementCount(), 0u); // no attachment, nothing ran
}
