/*
 * Runs the start-up database steps through Startup's free functions on the shared Databases.
 * openSuiteDatabase resolves the server address, keeps it and opens Logon there;
 * createSwitchTables creates the switch tables.
 */
#include "db/DatabaseStartup.h"

#include "config/SettingsFolder.h"
#include "db/Databases.h"
#include "db/Startup.h"

DatabaseStartup::DatabaseStartup(
    Databases& dbs, ConnectionErrorHandler showConnectionError, std::function<void(const QString&)> notice)
    : m_dbs(dbs)
    , m_showConnectionError(std::move(showConnectionError))
    , m_notice(std::move(notice))
{
}

void DatabaseStartup::openSuiteDatabase()
{
    m_address = Startup::ResolveServerAddress(
        SettingsFolder::file(QString::fromLatin1(SettingsFolder::kNetworkSetup)), m_notice);
    Startup::OpenSuiteDatabase(m_dbs.Logon, m_address, m_showConnectionError);
}

void DatabaseStartup::createSwitchTables()
{
    Startup::BootstrapSwitchTables(m_dbs);
}
