#pragma once

#include <functional>

#include <QString>

#include "config/LineList.h"

class Connection;
struct Databases;

// Start-up steps of the database layer.
namespace Startup {

// The interface database: host 127.0.0.1 and the settings folder's
// KAVRPALMS.FDB. Throws DbError when it cannot be opened.
void OpenInterfaceDatabase(Connection& logonP);

// The server address of the network setup file: line 0 as read (blanks kept)
// when, trimmed, it has at least 8 characters and begins with a digit; else
// empty. A missing file gives empty; one that cannot be read throws FileError.
// A file refused (not a regular file, or too large: SettingsFileBytes) gives
// empty, told through notice.
QString ResolveServerAddress(const QString& networkSetupPath, const SettingsNotice& notice = {});

// The suite database name: the local path, or address + ":" + the local path.
QString SuiteDatabaseName(const QString& address);

// Opens Logon as start-up does: under the name for the address; when that
// fails with an address set, calls showConnectionError(address) once. When
// it returns true (the server answered while the operator was away), Logon is
// opened at the address again; otherwise, or when that fails, on the local
// database (a failure there throws). When it fails with no address, Logon
// stays closed silently.
void OpenSuiteDatabase(Connection& logon, const QString& address,
    const std::function<bool(const QString& address)>& showConnectionError);

// True when the suite database at the address can be attached now (then
// detached at once). Safe to call on a thread of its own; never throws.
bool SuiteDatabaseAnswers(const QString& address);

// Creates the switch tables FECHAR, CONFIG and PROMOCAO when missing, through
// the query objects erro2 (probe) and erro (create); errors are ignored per table.
void BootstrapSwitchTables(Databases& dbs);

} // namespace Startup
