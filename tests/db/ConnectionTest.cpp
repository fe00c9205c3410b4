/*
 * Exercises Connection and Query against live databases that DatabasePair sets up. It covers how
 * the attach string is built, that attaching goes through the server, and when a Query opens its
 * connection by itself. It also checks how attach errors, statement errors and lost connections
 * surface as DbError. The tests expect a lost attachment to leave the connection counted as
 * closed, the next statement to attach again, and statementCount to rise for every statement,
 * failed ones included.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "support/TestDatabases.h"

using testsupport::DatabasePair;

TEST(Connection, AttachStringNamesHostOnlyWhenSet)
{
    // With a host, the attach string is host:path. Without one, the name passes unchanged, so a
    // name that already carries an address still works.
    Connection withHost(QStringLiteral("127.0.0.1"), QStringLiteral("/data/KAVRPALMS.FDB"));
    EXPECT_EQ(withHost.attachString(), "127.0.0.1:/data/KAVRPALMS.FDB");
    Connection withoutHost(QString(), QStringLiteral("192.168.0.10:/data/KAVRZELBOR20.FDB"));
    EXPECT_EQ(withoutHost.attachString(), "192.168.0.10:/data/KAVRZELBOR20.FDB");
}

TEST(Connection, LocalPathGoesThroughTheServer)
{
    DatabasePair pair;
    // No host: the name alone. It must reach the file through the local server
    // (a network protocol shows in the monitoring table), never an embedded
    // engine inside this process.
    Connection local(QString(), pair.interfacePath());
    // CURRENT_CONNECTION limits the monitoring table to this attachment only, so exactly one row
    // is expected.
    const auto rows = testsupport::rows(local,
        "select MON$REMOTE_PROTOCOL, MON$REMOTE_PID from MON$ATTACHMENTS "
        "where MON$ATTACHMENT_ID = CURRENT_CONNECTION");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_FALSE(rows[0]["MON$REMOTE_PROTOCOL"].toString().trimmed().isEmpty());
    // The remote process id equals this process, so the row belongs to this test's attachment and
    // not to another client.
    EXPECT_EQ(rows[0]["MON$REMOTE_PID"].toLongLong(), QCoreApplication::applicationPid());
}

TEST(Connection, QueryOpensAClosedConnectionUnderTheNameItHoldsThen)
{
    DatabasePair pair;
    Connection connection(QStringLiteral("127.0.0.1"), pair.interfacePath());
    // A name set before any open is the one the first implicit open uses.
    connection.setDatabase(pair.suitePath());
    EXPECT_FALSE(connection.isOpen());

    Query query(connection, "CabMesa");
    query.setSql({ "select * from CabMesa " });
    query.open();
    EXPECT_TRUE(connection.isOpen());
    EXPECT_TRUE(query.hasField("DELYTAXA")); // the suite database's table

    // Changing the name of an open connection does not reopen it.
    connection.setDatabase(pair.interfacePath());
    query.open();
    EXPECT_TRUE(query.hasField("DELYTAXA"));
    // Only after close does the new name take effect, at the next statement's implicit open.
    connection.close();
    EXPECT_FALSE(connection.isOpen());
    query.setSql({ "select * from mesa" });
    query.open();
    EXPECT_TRUE(query.hasField("COZINHA")); // now the interface database
}

TEST(Connection, FailedAttachLeavesItClosedWithTheServerMessage)
{
    testsupport::ServerFolder folder;
    // The folder is reachable by the server, but no database with this name exists in it.
    Connection connection(QStringLiteral("127.0.0.1"), folder.file("MISSING.FDB"));
    try {
        connection.open();
        FAIL() << "attached a missing database";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.text().contains("MISSING.FDB")) << e.text().toStdString();
        EXPECT_NE(e.code(), 0);
    }
    EXPECT_FALSE(connection.isOpen());
}

TEST(Connection, StatementErrorCarriesTheServerMessageAndKeepsTheConnection)
{
    DatabasePair pair;
    Connection& connection = pair.interfaceConnection();
    Query query(connection, "erro");
    query.setSql({ "select * from NOPE" });
    try {
        query.open();
        FAIL() << "opened a missing table";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.text().contains("Table unknown")) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains("NOPE")) << e.text().toStdString();
        EXPECT_EQ(e.code(), 335544569L); // isc_dsql_error
        EXPECT_FALSE(e.connectionLost());
    }
    EXPECT_TRUE(connection.isOpen());
    EXPECT_FALSE(query.isOpen());

    // An execute error, like the open error above, leaves the connection attached.
    query.setSql({ "insert into mesa (id, Quant) values ('1', 'abc')" });
    EXPECT_THROW(query.execute(), DbError);
    EXPECT_TRUE(connection.isOpen());
}

TEST(Connection, DroppedConnectionIsAttachedAgainByTheNextStatement)
{
    DatabasePair pair;
    // One queue row, so rowCount after attaching again is 1.
    pair.insertQueueItem({ .id = 1, .mesa = "000001" });
    Connection connection(QStringLiteral("127.0.0.1"), pair.interfacePath());
    Query query(connection, "MesaPalm");
    query.setSql({ "select * from mesa" });
    query.open();
    ASSERT_TRUE(connection.isOpen());

    // The pair's own connections are closed before the shutdown, so only the connection under test
    // is left attached.
    pair.closeConnections();
    testsupport::shutDownDatabase(pair.interfacePath());
    // While the database is down, a statement fails and the connection counts
    // as closed.
    try {
        query.open();
        FAIL() << "statement ran on a shut-down database";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.connectionLost()) << e.text().toStdString();
    }
    EXPECT_FALSE(connection.isOpen());
    EXPECT_THROW(query.open(), DbError); // attaching fails too while it is down
    EXPECT_FALSE(connection.isOpen());

    testsupport::bringDatabaseOnline(pair.interfacePath());
    // Once the database is online, the next open attaches again with no explicit open() call.
    query.open();
    EXPECT_TRUE(connection.isOpen());
    EXPECT_EQ(query.rowCount(), 1);
}

TEST(Connection, KilledAttachmentIsNoticedAfterTheDatabaseIsBack)
{
    DatabasePair pair;
    Connection connection(QStringLiteral("127.0.0.1"), pair.interfacePath());
    Query query(connection, "erro");
    query.setSql({ "update mesa set imp = '1'" });
    query.execute();

    // The database is shut down and brought back before any statement runs, so it answers but this
    // attachment no longer exists.
    pair.closeConnections();
    testsupport::shutDownDatabase(pair.interfacePath());
    testsupport::bringDatabaseOnline(pair.interfacePath());

    // The attachment was killed by the shutdown: the first statement reports
    // it, the next one attaches again and runs.
    try {
        query.execute();
        FAIL() << "statement ran on a killed attachment";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.connectionLost()) << e.text().toStdString();
        EXPECT_FALSE(e.text().isEmpty());
    }
    EXPECT_FALSE(connection.isOpen());
    query.execute();
    EXPECT_TRUE(connection.isOpen());
}

TEST(Connection, CountsEveryStatement)
{
    DatabasePair pair;
    Connection& connection = pair.interfaceConnection();
    // Measured as a difference, so statements run before this point do not count.
    const quint64 before = connection.statementCount();
    Query query(connection, "erro");
    query.setSql({ "select * from mesa" });
    query.open();
    query.open();
    query.setSql({ "delete from mesa" });
    query.execute();
    query.setSql({ "select * from NOPE" });
    EXPECT_THROW(query.open(), DbError);
    // Two opens, one execute and one failing open make 4. Each call counts, a repeated open of the
    // same SQL counts again, and failures count too.
    EXPECT_EQ(connection.statementCount() - before, 4u);
}
