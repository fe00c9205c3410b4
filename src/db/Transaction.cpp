/*
 * Wraps a Firebird transaction handle: the constructor starts it on the connection's attachment,
 * commit and rollback end it, and the destructor rolls back whatever is still open. Each failure
 * becomes a DbError after the connection is told whether the failure lost it.
 */
#include "db/Transaction.h"

#include <QByteArray>

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/FbClient.h"

using namespace Firebird;

Transaction::Transaction(Connection& connection, Mode mode, int lockWaitSeconds)
    : m_connection(connection)
{
    IAttachment* attachment = m_connection.attachment(); // opens a closed connection
    try {
        const QByteArray tpb = FbClient::transactionParameters(mode == Mode::ReadOnly, lockWaitSeconds);
        FbClient::Status status;
        m_transaction = attachment->startTransaction(status.throwing(), static_cast<unsigned>(tpb.size()),
            reinterpret_cast<const unsigned char*>(tpb.constData()));
    } catch (const FbException& e) {
        const DbError error = FbClient::toDbError(e.getStatus());
        // The connection hears whether the link was lost before the error leaves the constructor.
        m_connection.noteFailure(error.connectionLost());
        throw error;
    }
}

Transaction::~Transaction()
{
    rollback();
}

void Transaction::commit()
{
    ITransaction* transaction = handle();
    FbClient::Status status;
    try {
        transaction->commit(status.throwing());
        m_transaction = nullptr; // released by a successful commit
    } catch (const FbException& e) {
        const DbError error = FbClient::toDbError(e.getStatus());
        // Rolling back clears m_transaction, so the destructor then does nothing and handle
        // throws.
        rollback();
        m_connection.noteFailure(error.connectionLost());
        throw error;
    }
}

void Transaction::rollback()
{
    if (!m_transaction)
        return;
    ITransaction* transaction = m_transaction;
    // Cleared before the call, so a second rollback or the destructor never touches the interface
    // again.
    m_transaction = nullptr;
    FbClient::Status status;
    transaction->rollback(status.checking());
    // rollback releases the interface only when it succeeds.
    if (status.checking()->getState() & IStatus::STATE_ERRORS)
        transaction->release();
}

ITransaction* Transaction::handle() const
{
    // A null handle means commit or rollback has already ended the transaction.
    if (!m_transaction)
        throw DbError(QStringLiteral("A transação já foi encerrada."));
    return m_transaction;
}

bool IsLockConflict(long code)
{
    return code == isc_lock_conflict || code == isc_update_conflict || code == isc_deadlock
        || code == isc_lock_timeout;
}
