#pragma once

#include <functional>

#include <QString>

struct Databases;

// The database steps of the main window's creation handler, run by the window
// in its order between its own steps. The interface database is open already;
// these steps attach the suite database and create the switch tables.
//
// Keeps a reference to dbs, which must outlive it.
class DatabaseStartup {
public:
    // Told the server address when the suite database cannot be reached there;
    // returns when the operator has answered (the connection error dialog),
    // true when the server answered meanwhile and is to be used after all.
    using ConnectionErrorHandler = std::function<bool(const QString& address)>;

    // notice is told of a network setup file refused (not a regular file,
    // too large).
    DatabaseStartup(Databases& dbs, ConnectionErrorHandler showConnectionError,
        std::function<void(const QString&)> notice = {});

    // Resolves the server address from the network setup file of the settings
    // folder, then opens the suite database there, falling back to the local
    // one after telling the handler once (Startup::OpenSuiteDatabase). Throws
    // FileError when the setup file exists but cannot be read, DbError when the
    // local fallback fails too.
    void openSuiteDatabase();

    // The server address read by openSuiteDatabase (empty: none set).
    QString address() const { return m_address; }

    // Creates the switch tables that are missing; never throws.
    void createSwitchTables();

private:
    Databases& m_dbs;
    ConnectionErrorHandler m_showConnectionError;
    std::function<void(const QString&)> m_notice;
    QString m_address;
};
