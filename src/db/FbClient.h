#pragma once

#include <QByteArray>
#include <QString>

#include <firebird/Interface.h>

#include "db/DbError.h"

// Small helpers over the Firebird client library shared by Connection, Query
// and the test support: the process-wide master interfaces, a status owned for
// one operation, and the translation of a failed status into DbError.
namespace FbClient {

Firebird::IMaster* master();
Firebird::IUtil* util();
// The client's dispatcher (Y-valve); kept for the whole process.
Firebird::IProvider* provider();

// A status vector owned for the duration of one operation. throwing() raises
// Firebird::FbException on error; checking() only records it.
class Status {
public:
    Status();
    ~Status();
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;

    Firebird::ThrowStatusWrapper* throwing() { return &m_throwing; }
    Firebird::CheckStatusWrapper* checking() { return &m_checking; }

private:
    Firebird::IStatus* m_throwStatus;
    Firebird::IStatus* m_checkStatus;
    Firebird::ThrowStatusWrapper m_throwing;
    Firebird::CheckStatusWrapper m_checking;
};

// The server's readable message for a status (IUtil::formatStatus).
QString formatStatus(Firebird::IStatus* status);
// The first error code of a status vector, 0 when there is none.
long firstErrorCode(const intptr_t* vector);
// True when any code of the vector means the attachment is gone: network
// errors, a shut-down database or server, a lost or killed connection.
bool meansConnectionLost(const intptr_t* vector);
// DbError carrying the formatted message, the first code and the lost flag.
DbError toDbError(Firebird::IStatus* status);

// Parameter blocks.
// DPB of every attachment: user, password, only the network providers (so
// that a name without host still goes through the local server) and a connect
// timeout.
QByteArray attachParameters();
// TPB of every statement: read committed (record versions), read-write, wait
// for a lock at most ten seconds.
QByteArray transactionParameters();

// The attach string as bytes for the client (file names in the local 8-bit
// encoding of the machine).
QByteArray fileName(const QString& attachString);

inline constexpr const char* kUser = "SYSDBA";
inline constexpr const char* kPassword = "quillbarn";
inline constexpr const char* kProviders = "Providers = Remote, Loopback";
inline constexpr unsigned kDialect = 3;
inline constexpr int kConnectTimeoutSeconds = 15;

} // namespace FbClient
