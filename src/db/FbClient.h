#pragma once

#include <memory>

#include <QByteArray>
#include <QString>

#include <firebird/Interface.h>

#include "db/DbError.h"

// Small helpers over the Firebird client library shared by Connection, Query
// and the test support: the process-wide master interfaces, owners for the
// objects the library hands out, a status owned for one operation, and the
// translation of a failed status into DbError.
namespace FbClient {

Firebird::IMaster* master();
Firebird::IUtil* util();
// The client's dispatcher (Y-valve); kept for the whole process.
Firebird::IProvider* provider();

// Owner of an object the library hands over to be disposed of (a status
// vector, a parameter-block builder): the destructor calls dispose().
struct Disposer {
    template <typename T> void operator()(T* object) const noexcept { object->dispose(); }
};
template <typename T> using Disposable = std::unique_ptr<T, Disposer>;

// Owner of one reference to a reference-counted interface (message metadata):
// the destructor calls release().
struct Releaser {
    template <typename T> void operator()(T* object) const noexcept { object->release(); }
};
template <typename T> using Released = std::unique_ptr<T, Releaser>;

// A status vector owned for the duration of one operation. throwing() raises
// Firebird::FbException on error; checking() only records it. The destructor
// disposes of both vectors.
class Status {
public:
    Status();
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;

    Firebird::ThrowStatusWrapper* throwing() { return &m_throwing; }
    Firebird::CheckStatusWrapper* checking() { return &m_checking; }

private:
    Disposable<Firebird::IStatus> m_throwStatus;
    Disposable<Firebird::IStatus> m_checkStatus;
    Firebird::ThrowStatusWrapper m_throwing;
    Firebird::CheckStatusWrapper m_checking;
};

// Owner of an interface that is ended by a call which releases it only when it
// succeeds (a transaction rolled back, a statement freed, a cursor or blob
// closed, an attachment detached). The destructor ends it through Finish and
// never throws; when Finish fails (a dead attachment) the interface is
// released here. Not copyable, not movable.
template <typename T, void (T::*Finish)(Firebird::CheckStatusWrapper*)> class Owned {
public:
    explicit Owned(T* object)
        : m_ptr(object)
    {
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned()
    {
        if (!m_ptr)
            return;
        Status status;
        (m_ptr->*Finish)(status.checking());
        if (status.checking()->getState() & Firebird::IStatus::STATE_ERRORS)
            m_ptr->release();
    }

    T* get() const { return m_ptr; }
    T* operator->() const { return m_ptr; }

    // Ends it now through a call that releases it on success (commit, close,
    // detach); when that call throws, the owner still holds it and the
    // destructor ends it.
    template <void (T::*End)(Firebird::ThrowStatusWrapper*)> void end(Firebird::ThrowStatusWrapper* status)
    {
        (m_ptr->*End)(status);
        m_ptr = nullptr;
    }

private:
    T* m_ptr = nullptr;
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
// An empty builder of the kind given (IXpbBuilder::DPB, TPB...).
Disposable<Firebird::IXpbBuilder> newXpbBuilder(Firebird::ThrowStatusWrapper* status, unsigned kind);
// The bytes a builder holds now.
QByteArray xpbBytes(Firebird::IXpbBuilder* builder, Firebird::ThrowStatusWrapper* status);
// DPB of every attachment: the login (DatabaseLogin::current, read again for
// every attachment), only the network providers (so that a name without host
// still goes through the local server) and a connect timeout.
QByteArray attachParameters();
// TPB of every statement: read committed (record versions), read-write, wait
// for a lock at most ten seconds.
// TPB of a transaction: read committed (record versions), read-write or read
// only, waiting for a lock at most lockWaitSeconds (0: not at all). Every
// statement that runs in a transaction of its own waits ten seconds.
QByteArray transactionParameters(bool readOnly = false, int lockWaitSeconds = 10);

// The attach string as bytes for the client (file names in the local 8-bit
// encoding of the machine).
QByteArray fileName(const QString& attachString);

inline constexpr const char* kProviders = "Providers = Remote, Loopback";
inline constexpr unsigned kDialect = 3;
inline constexpr int kConnectTimeoutSeconds = 15;

} // namespace FbClient
