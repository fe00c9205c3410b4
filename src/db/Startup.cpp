/*
 * Runs the database layer's start-up steps: it opens the interface database on the local host,
 * reads the server address from the network setup file, opens the suite database at that address
 * with a fallback to the local file, probes whether the suite database can be attached, and
 * creates missing switch tables. The address from ResolveServerAddress feeds both
 * OpenSuiteDatabase and SuiteDatabaseAnswers through SuiteDatabaseName. BootstrapSwitchTables
 * relies on the query objects of Databases, which open their connection themselves.
 */
#include "db/Startup.h"

#include "config/SettingsFileBytes.h"
#include "config/SettingsFolder.h"
#include "db/Connection.h"
#include "db/Databases.h"
#include "db/DbError.h"
#include "db/Schema.h"
#include "db/Statements.h"
#include "text/Formatting.h"
#include "text/Windows1252.h"

namespace Startup {

namespace {

// A trimmed first line shorter than this gives an empty address, which means the local database.
constexpr int kMinimumAddressLength = 8;

QString localSuiteDatabase()
{
    return SettingsFolder::file(QString::fromLatin1(SettingsFolder::kSuiteDatabase));
}

// The first line of a text: up to the first CR or LF.
QString firstLine(const QString& text)
{
    // Stops at the first CR or LF, so "abc\r\ndef" gives "abc"; a text without a break is returned
    // whole, and empty text gives empty.
    qsizetype end = 0;
    while (end < text.size() && text[end] != QLatin1Char('\r') && text[end] != QLatin1Char('\n'))
        ++end;
    return text.left(end);
}

} // namespace

void OpenInterfaceDatabase(Connection& logonP)
{
    logonP.setHost(QStringLiteral("127.0.0.1"));
    logonP.setDatabase(SettingsFolder::file(QString::fromLatin1(SettingsFolder::kInterfaceDatabase)));
    logonP.open();
}

QString ResolveServerAddress(const QString& networkSetupPath, const SettingsNotice& notice)
{
    const SettingsFileBytes file = SettingsFileBytes::read(networkSetupPath);
    // A missing file also ends up with a status other than Read and returns empty, but only a
    // refused file is told, and only when a notice callback is set.
    if (file.status == SettingsFileBytes::Status::Refused && notice)
        notice(SettingsFileNotice(
            networkSetupPath, file.refusal + QStringLiteral("; arquivo ignorado, vale o banco local")));
    if (file.status != SettingsFileBytes::Status::Read)
        return QString();
    const QByteArray& bytes = file.bytes;

    // Only line 0 counts, taken as read with its blanks.
    const QString line = firstLine(Windows1252::decode(bytes));
    // The check runs on the trimmed text, yet the untrimmed line is returned, so its blanks reach
    // the database name.
    const QString trimmed = TrimText(line);
    if (trimmed.size() < kMinimumAddressLength || trimmed[0] < QLatin1Char('0')
        || trimmed[0] > QLatin1Char('9'))
        return QString();
    return line;
}

QString SuiteDatabaseName(const QString& address)
{
    if (TrimText(address).isEmpty())
        return localSuiteDatabase();
    return address + QLatin1Char(':') + localSuiteDatabase();
}

void OpenSuiteDatabase(Connection& logon, const QString& address,
    const std::function<bool(const QString& address)>& showConnectionError)
{
    logon.setDatabase(SuiteDatabaseName(address));
    try {
        logon.open();
        return;
    } catch (const DbError&) {
        // No address: the local database stays closed until a statement needs it.
        if (TrimText(address).isEmpty())
            return;
    }
    // A null callback, or one returning false, goes straight to the local fallback.
    if (showConnectionError && showConnectionError(address)) {
        logon.setDatabase(SuiteDatabaseName(address));
        try {
            logon.open();
            return;
        } catch (const DbError&) {
            // Gone again: the local database, as after "Conectar".
        }
    }
    // The last resort; unlike the tries above, its failure is not caught.
    logon.setDatabase(SuiteDatabaseName(QString()));
    logon.open(); // a failure here is the caller's
}

bool SuiteDatabaseAnswers(const QString& address)
{
    try {
        // A separate Connection, so Logon's state is never touched by the probe; any
        // std::exception from the attach gives false.
        Connection probe(QString(), SuiteDatabaseName(address));
        probe.open();
        probe.close();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void BootstrapSwitchTables(Databases& dbs)
{
    static const char* const tables[]
        = { Schema::Interface::kFechar, Schema::Interface::kConfig, Schema::Interface::kPromocao };
    for (const char* table : tables) {
        try {
            dbs.erro2.setSql(Statements::switchTableProbe(QString::fromLatin1(table)));
            dbs.erro2.open();
            // No catalogue rows under the upper-case name means the table has no columns, so it is
            // taken as missing and created through erro.
            if (dbs.erro2.rowCount() == 0) {
                dbs.erro.setSql(Statements::createSwitchTable(QString::fromLatin1(table)));
                dbs.erro.execute();
            }
        } catch (const std::exception&) {
            // The table may stay missing; its readers and writers fail where used.
        }
    }
}

} // namespace Startup
