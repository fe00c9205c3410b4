#pragma once

#include <memory>

#include <QString>

#include "text/RegionalSettings.h"

namespace Firebird {
class IAttachment;
}

// One attachment to a Firebird database: the site's login (DatabaseLogin), the
// client's default port, read committed, every statement in its
// own transaction committed at once. No character set is named: texts travel
// as Windows-1252 bytes. Only the network providers are used, so a name without
// host still goes through the local server and never opens the file embedded.
//
// Not copyable, not movable (query objects keep a reference). The destructor
// detaches and never throws.
class Connection {
public:
    explicit Connection(
        QString host = {}, QString database = {}, RegionalSettings regional = RegionalSettings::system());
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void setHost(const QString& host) { m_host = host; }
    QString host() const { return m_host; }
    // Changing the name does not reopen an open connection.
    void setDatabase(const QString& database) { m_database = database; }
    QString database() const { return m_database; }

    // "host:database" when a host is set, else the database name alone.
    QString attachString() const;

    // Attaches under the name held now; does nothing when already open.
    // Throws DbError.
    void open();
    // Detaches; errors are dropped. Does nothing when closed.
    void close();
    bool isOpen() const;

    const RegionalSettings& regional() const { return m_regional; }

    // Statements run through this connection since it was made (for the
    // benchmark and the tests that count what a cycle costs).
    quint64 statementCount() const { return m_statementCount; }

    // Used by Query: the live attachment (opening it when closed) and the
    // bookkeeping of a failed statement.
    Firebird::IAttachment* attachment();
    void countStatement() { ++m_statementCount; }
    // Marks the connection closed when err means the attachment is gone.
    void noteFailure(bool connectionLost);

private:
    QString m_host;
    QString m_database;
    RegionalSettings m_regional;
    Firebird::IAttachment* m_attachment = nullptr;
    quint64 m_statementCount = 0;
};
