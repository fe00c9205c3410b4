/*
 * Provides throwaway Firebird databases for tests. Free helpers run SQL through a Query on a
 * Connection, create databases through SuiteReplica, drop them through the Firebird OO API, and
 * shut them down or bring them online by running gfix. ServerFolder makes a world-writable
 * temporary folder in which the server's user can create files. DatabasePair owns one, aims its
 * two connections at the interface and suite files inside, creates the requested databases, and on
 * destruction closes its own connections before dropping what it created. SettingsFolderGuard
 * swaps KAVRIN_DIR for its lifetime.
 */
#include "support/TestDatabases.h"

#include <cstdio>
#include <stdexcept>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include "config/DatabaseLogin.h"
#include "db/DbError.h"
#include "db/FbClient.h"
#include "db/Query.h"
#include "text/Formatting.h"
#include "replica/SuiteReplica.h"

using namespace Firebird;

namespace testsupport {

namespace {

// Every database path is joined to this host and a colon, so the files are opened by the server
// through a network connection.
const QString kServer = QStringLiteral("127.0.0.1");

QString number(double value)
{
    // Seventeen significant digits are enough for any double to read back as the same value, e.g.
    // 0.1 is written 0.10000000000000001. QString::number always uses a point, as SQL needs.
    return QString::number(value, 'g', 17);
}

// An unset value becomes the SQL keyword NULL; floating-point types go through number so they keep
// full precision, integers through QString::number.
template <typename T> QString orNull(const std::optional<T>& value)
{
    if (!value)
        return QStringLiteral("NULL");
    if constexpr (std::is_floating_point_v<T>)
        return number(*value);
    else
        return QString::number(*value);
}

// The PATH is searched first, then a few fixed install locations; the function throws when none
// has the tool.
QString gfixProgram()
{
    const QString found = QStandardPaths::findExecutable(QStringLiteral("gfix"));
    if (!found.isEmpty())
        return found;
    for (const char* candidate :
        { "/usr/bin/gfix", "/usr/lib/x86_64-linux-gnu/firebird/3.0/bin/gfix", "/opt/firebird/bin/gfix" }) {
        if (QFile::exists(QString::fromLatin1(candidate)))
            return QString::fromLatin1(candidate);
    }
    throw std::runtime_error("gfix not found");
}

void gfix(const QStringList& action, const QString& path)
{
    // The login goes in the environment, where Firebird's tools look for it:
    // on the command line every user could read it.
    const DatabaseLogin login = DatabaseLogin::current();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ISC_USER"), QString::fromLocal8Bit(login.user));
    environment.insert(QStringLiteral("ISC_PASSWORD"), QString::fromLocal8Bit(login.password));
    QProcess process;
    process.setProcessEnvironment(environment);
    QStringList arguments = action;
    arguments << kServer + QLatin1Char(':') + path;
    process.start(gfixProgram(), arguments);
    // A timeout, a crash or a non-zero exit code all count as failure; the message carries gfix's
    // error output followed by its standard output.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        throw std::runtime_error("gfix " + action.join(QLatin1Char(' ')).toStdString() + " failed: "
            + process.readAllStandardError().toStdString() + process.readAllStandardOutput().toStdString());
}

} // namespace

// Columns are keyed in upper case, so tests look up e.g. "NOMEP" however the field names are
// reported.
QList<QVariantMap> rows(Connection& connection, const QString& sql)
{
    Query query(connection, QStringLiteral("testsupport"));
    query.setSql({ sql });
    query.open();
    QList<QVariantMap> result;
    for (query.first(); !query.eof(); query.next()) {
        QVariantMap row;
        for (const QString& name : query.fieldNames())
            row.insert(name.toUpper(), query.field(name));
        result.append(row);
    }
    return result;
}

void exec(Connection& connection, const QString& sql)
{
    Query query(connection, QStringLiteral("testsupport"));
    query.setSql({ sql });
    // execute rather than open, since the statement may return no rows.
    query.execute();
}

void createDatabase(const QString& path, const QStringList& statements, SuiteReplica::Writes writes)
{
    // Throwaway databases skip synchronous writes, which keeps creating the
    // tables (each committed on its own) quick.
    SuiteReplica::createDatabase(kServer + QLatin1Char(':') + path, statements, writes);
}

bool dropDatabase(const QString& path)
{
    FbClient::Status status;
    try {
        // The attach parameters are built once and reused by every later drop.
        static const QByteArray dpb = FbClient::attachParameters();
        const QByteArray name = FbClient::fileName(kServer + QLatin1Char(':') + path);
        // With the throwing status a failed attach raises FbException, which ends in the catch
        // below with false.
        IAttachment* attachment = FbClient::provider()->attachDatabase(status.throwing(), name.constData(),
            static_cast<unsigned>(dpb.size()), reinterpret_cast<const unsigned char*>(dpb.constData()));
        attachment->dropDatabase(status.checking());
        // When the drop fails the attachment is still open, so it is detached; if even the detach
        // fails, the interface is released so it is not left behind.
        if (status.checking()->getState() & IStatus::STATE_ERRORS) {
            std::fprintf(stderr, "testsupport: cannot drop %s: %s\n", qPrintable(path),
                qPrintable(FbClient::formatStatus(status.checking())));
            FbClient::Status detachStatus;
            attachment->detach(detachStatus.checking());
            if (detachStatus.checking()->getState() & IStatus::STATE_ERRORS)
                attachment->release();
            return false;
        }
        return true;
    } catch (const FbException& e) {
        std::fprintf(stderr, "testsupport: cannot attach %s to drop it: %s\n", qPrintable(path),
            qPrintable(FbClient::formatStatus(e.getStatus())));
        return false;
    }
}

void shutDownDatabase(const QString& path)
{
    // A full shutdown forced after 0 seconds ends every attachment at once; the pair's own
    // connections should be closed first.
    gfix({ QStringLiteral("-shut"), QStringLiteral("full"), QStringLiteral("-force"), QStringLiteral("0") },
        path);
}

void bringDatabaseOnline(const QString& path)
{
    gfix({ QStringLiteral("-online") }, path);
}

ServerFolder::ServerFolder()
    : m_dir(QDir::tempPath() + QStringLiteral("/zelbor-db-XXXXXX"))
{
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary folder: " + m_dir.errorString().toStdString());
    // The server runs as its own user and creates the database files here.
    QFile::setPermissions(m_dir.path(),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::WriteGroup
            | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
}

void ServerFolder::writeFile(const QString& name, const QByteArray& bytes) const
{
    QFile file(m_dir.filePath(name));
    // Truncate overwrites an existing file; a short write counts as failure, like a failed open.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + file.fileName().toStdString());
}

DatabasePair::DatabasePair(Create create, SuiteReplica::Writes writes)
    : m_writes(writes)
{
    // The connections are aimed even for Create::None, so a database created later with
    // createInterface or createSuite can be reached at once.
    m_interface.setHost(kServer);
    m_interface.setDatabase(interfacePath());
    m_suite.setHost(kServer);
    m_suite.setDatabase(suitePath());
    if (create == Create::Both || create == Create::InterfaceOnly)
        createInterface();
    if (create == Create::Both || create == Create::SuiteOnly)
        createSuite();
}

DatabasePair::~DatabasePair()
{
    // A database cannot be dropped while an attachment is open, so the pair's connections go
    // first; only databases the pair still holds are dropped, and a failed drop is ignored.
    closeConnections();
    if (m_hasInterface)
        dropDatabase(interfacePath());
    if (m_hasSuite)
        dropDatabase(suitePath());
}

QString DatabasePair::interfacePath() const
{
    return m_folder.file(QStringLiteral("KAVRPALMS.FDB"));
}

QString DatabasePair::suitePath() const
{
    return m_folder.file(QStringLiteral("KAVRZELBOR20.FDB"));
}

std::unique_ptr<Databases> DatabasePair::connect(const RegionalSettings& regional) const
{
    // Should an open throw, the unique_ptr frees the Databases object.
    auto dbs = std::make_unique<Databases>(regional);
    aim(*dbs);
    // The interface database (LogonP) opens before the suite database (Logon).
    dbs->LogonP.open();
    dbs->Logon.open();
    return dbs;
}

void DatabasePair::aim(Databases& dbs) const
{
    dbs.LogonP.setHost(kServer);
    dbs.LogonP.setDatabase(interfacePath());
    dbs.Logon.setHost(kServer);
    dbs.Logon.setDatabase(suitePath());
}

void DatabasePair::insertQueueItem(const QueueItem& item)
{
    // QString::arg takes at most nine strings in one call, so valor goes in through a second arg
    // that fills %10. Text columns are quoted, so an empty codigo is written as '' and not as
    // NULL.
    execInterface(
        QStringLiteral("insert into mesa (id, mesa, imp, COZINHA, vend, Codigo, Nomep, Texto, Quant, Valor) "
                       "values (%1, %2, %3, %4, %5, %6, %7, %8, %9, %10)")
            .arg(QString::number(item.id), SqlQuote(item.mesa), SqlQuote(item.imp), SqlQuote(item.cozinha),
                orNull(item.vend), SqlQuote(item.codigo), SqlQuote(item.nomep), SqlQuote(item.texto),
                orNull(item.quant))
            .arg(orNull(item.valor)));
}

void DatabasePair::insertCloseRequest(int id, const QString& mesa, std::optional<double> persons, int vend)
{
    // COZINHA "7" and imp "0" mark the request; the persons go in Quant and Valor is NULL. With
    // the default persons of nullopt, Quant is NULL as well.
    QueueItem request;
    request.id = id;
    request.mesa = mesa;
    request.imp = QStringLiteral("0");
    request.cozinha = QStringLiteral("7");
    request.vend = vend;
    request.quant = persons;
    request.valor = std::nullopt;
    insertQueueItem(request);
}

void DatabasePair::insertAccount(const Account& account)
{
    // A time of 14:05:09.250 is written as '14:05:09.250'.
    const QString hora = account.hora ? SqlQuote(account.hora->toString(QStringLiteral("HH:mm:ss.zzz")))
                                      : QStringLiteral("NULL");
    execSuite(QStringLiteral("insert into CabMesa (ID, MESA, VENDEDOR, HORA, VALOR, DELIVERY, STATUS) "
                             "values (%1, %2, %3, %4, %5, %6, %7)")
                  .arg(QString::number(account.id), SqlQuote(account.mesa), orNull(account.vendedor), hora,
                      orNull(account.valor), orNull(account.delivery), orNull(account.status)));
}

void DatabasePair::insertWaiter(const Waiter& waiter)
{
    execSuite(QStringLiteral("insert into vendedor (ID, CODIGO, NOME) values (%1, %2, %3)")
                  .arg(QString::number(waiter.id), QString::number(waiter.codigo), SqlQuote(waiter.nome)));
}

void DatabasePair::createInterface()
{
    testsupport::createDatabase(interfacePath(), interfaceSchema(), m_writes);
    // The flag is set only after creation succeeded, so a throwing create leaves nothing for the
    // destructor to drop.
    m_hasInterface = true;
}

void DatabasePair::createSuite()
{
    testsupport::createDatabase(suitePath(), suiteSchema(), m_writes);
    m_hasSuite = true;
}

void DatabasePair::dropInterface()
{
    m_interface.close();
    // The flag is cleared only when the drop succeeded, so the destructor tries again otherwise.
    if (m_hasInterface && dropDatabase(interfacePath()))
        m_hasInterface = false;
}

void DatabasePair::dropSuite()
{
    m_suite.close();
    if (m_hasSuite && dropDatabase(suitePath()))
        m_hasSuite = false;
}

void DatabasePair::closeConnections()
{
    m_interface.close();
    m_suite.close();
}

SettingsFolderGuard::SettingsFolderGuard(const QString& folder)
    : m_previous(qgetenv("KAVRIN_DIR"))
    , m_hadPrevious(qEnvironmentVariableIsSet("KAVRIN_DIR"))
{
    qputenv("KAVRIN_DIR", QFile::encodeName(folder));
}

SettingsFolderGuard::~SettingsFolderGuard()
{
    if (m_hadPrevious)
        qputenv("KAVRIN_DIR", m_previous);
    else
        qunsetenv("KAVRIN_DIR");
}

} // namespace testsupport
