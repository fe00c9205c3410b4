#pragma once

// Throwaway Firebird databases for tests, on the running server (127.0.0.1).
//
//   #include "support/TestDatabases.h"
//
//   TEST(Relay, MovesAnItem) {
//       testsupport::DatabasePair pair;           // both databases, fresh, in their own folder
//       pair.insertAccount({.id = 1, .mesa = "12"});
//       pair.insertWaiter({.id = 1, .codigo = 3, .nome = "Ana"});
//       pair.insertQueueItem({.id = 7, .mesa = "000012", .imp = "1", .vend = 3, .nomep = "Suco"});
//       auto dbs = pair.connect();                // Databases (Logon, LogonP and the queries), both open
//       ... run the code under test with *dbs ...
//       auto rows = pair.suiteRows("select * from mesa");   // QList<QVariantMap>, keys in upper case
//       EXPECT_EQ(rows[0]["NOMEP"].toString(), "Suco");
//   }   // dbs goes first (declared after pair), then the pair drops both databases
//
// Declare the pair before anything that holds a connection to it: a database
// can only be dropped once every attachment is gone.
//
// The folder holds the databases as KAVRPALMS.FDB (interface) and
// KAVRZELBOR20.FDB (suite); SettingsFolderGuard points SettingsFolder (the
// environment variable KAVRIN_DIR) at it for code that finds them there.
//
// Values read back: QString for texts, qint64 for integers, double for floating
// point, QDate / QTime / QDateTime, invalid QVariant for NULL.

#include <memory>
#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QTime>
#include <QVariantMap>

#include "db/Connection.h"
#include "db/Databases.h"
#include "text/RegionalSettings.h"
#include "replica/SuiteReplica.h"

namespace testsupport {

// Every row of a select, each as a map from upper-case column name to value.
QList<QVariantMap> rows(Connection& connection, const QString& sql);
// Runs any statement (DDL or DML), committed at once. Throws DbError.
void exec(Connection& connection, const QString& sql);

// Creates a database through the server ("127.0.0.1:" + path), default
// character set WIN1252, dialect 3, page size 8192, and runs the statements.
void createDatabase(const QString& path, const QStringList& statements = {},
    SuiteReplica::Writes writes = SuiteReplica::Writes::Fast);
// Drops a database; returns false (leaving the file) when it cannot, e.g. while
// another attachment is still open.
bool dropDatabase(const QString& path);

// Shuts a database down at once, killing every attachment (gfix -shut full
// -force 0), and brings it back online. Throw std::runtime_error on failure.
void shutDownDatabase(const QString& path);
void bringDatabaseOnline(const QString& path);

// A temporary folder under /tmp that the server's user may write (mode 0777);
// removed with its content.
class ServerFolder {
public:
    ServerFolder();
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }
    // Writes a file of the folder from raw bytes.
    void writeFile(const QString& name, const QByteArray& bytes) const;

private:
    QTemporaryDir m_dir;
};

// A row of the tablet queue (interface mesa). An unset number is NULL.
struct QueueItem {
    int id = 0;
    QString mesa;
    QString imp = QStringLiteral("1");
    QString cozinha = QStringLiteral("9");
    std::optional<int> vend = 1;
    QString codigo;
    QString nomep;
    QString texto;
    std::optional<double> quant = 1.0;
    std::optional<double> valor = 0.0;
};

// A row of the suite CabMesa. An unset value is NULL.
struct Account {
    int id = 0;
    QString mesa;
    std::optional<int> vendedor;
    std::optional<QTime> hora;
    std::optional<double> valor;
    std::optional<double> delivery;
    std::optional<int> status;
};

// A row of the suite vendedor.
struct Waiter {
    int id = 0;
    int codigo = 0;
    QString nome;
};

// The statements that create each database's tables (what the tablets and the
// suite provide). The interface database gets only the queue: the switch
// tables are the start-up bootstrap's to create.
using SuiteReplica::interfaceSchema;
using SuiteReplica::suiteSchema;

// One interface database and one suite database in a fresh ServerFolder,
// dropped (and the folder removed) when the pair is destroyed.
class DatabasePair {
public:
    enum class Create { Both, InterfaceOnly, SuiteOnly, None };

    // Writes::Fast skips synchronous writes (throwaway test databases);
    // Durable writes as a real site's databases do (forced writes on).
    explicit DatabasePair(Create create = Create::Both, SuiteReplica::Writes writes = SuiteReplica::Writes::Fast);
    ~DatabasePair();
    DatabasePair(const DatabasePair&) = delete;
    DatabasePair& operator=(const DatabasePair&) = delete;

    QString folder() const { return m_folder.path(); }
    const ServerFolder& serverFolder() const { return m_folder; }
    QString interfacePath() const; // <folder>/KAVRPALMS.FDB
    QString suitePath() const; // <folder>/KAVRZELBOR20.FDB
    // Writes a file into the folder (network setup file and the like).
    void writeFile(const QString& name, const QByteArray& bytes) const { m_folder.writeFile(name, bytes); }

    // A Databases object whose Logon and LogonP reach the pair through
    // 127.0.0.1, opened now.
    std::unique_ptr<Databases> connect(
        const RegionalSettings& regional = RegionalSettings::brazilian()) const;
    // Points both connections of an existing Databases object at the pair
    // (without opening them).
    void aim(Databases& dbs) const;

    // The pair's own connections for setting up and checking (opened on use).
    Connection& interfaceConnection() { return m_interface; }
    Connection& suiteConnection() { return m_suite; }

    void execInterface(const QString& sql) { exec(m_interface, sql); }
    void execSuite(const QString& sql) { exec(m_suite, sql); }
    QList<QVariantMap> interfaceRows(const QString& sql) { return rows(m_interface, sql); }
    QList<QVariantMap> suiteRows(const QString& sql) { return rows(m_suite, sql); }

    void insertQueueItem(const QueueItem& item);
    // A close-account request: COZINHA "7", the table and the persons in Quant.
    void insertCloseRequest(
        int id, const QString& mesa, std::optional<double> persons = std::nullopt, int vend = 1);
    void insertAccount(const Account& account);
    void insertWaiter(const Waiter& waiter);

    // Creates the database now (after Create::None or a drop).
    void createInterface();
    void createSuite();
    // Drops one database now (closing the pair's own connection first).
    void dropInterface();
    void dropSuite();

    // Detaches the pair's own connections (before a shutdown, for instance).
    void closeConnections();

private:
    ServerFolder m_folder;
    Connection m_interface;
    Connection m_suite;
    SuiteReplica::Writes m_writes;
    bool m_hasInterface = false;
    bool m_hasSuite = false;
};

// Points SettingsFolder at a folder (environment variable KAVRIN_DIR) for the
// guard's lifetime, restoring the previous value afterwards.
class SettingsFolderGuard {
public:
    explicit SettingsFolderGuard(const QString& folder);
    ~SettingsFolderGuard();
    SettingsFolderGuard(const SettingsFolderGuard&) = delete;
    SettingsFolderGuard& operator=(const SettingsFolderGuard&) = delete;

private:
    QByteArray m_previous;
    bool m_hadPrevious;
};

} // namespace testsupport
