#pragma once

#include <QString>

class Connection;

namespace Firebird {
class ITransaction;
}

// An explicit transaction on one connection, for work that must take effect
// together (a cycle's copies into the suite, the marks of queue rows with the
// relay journal) or that must not wait on locks. Query objects run inside it
// through their open(Transaction&) and execute(Transaction&).
//
// Read committed with record versions. A write transaction either fails at
// once on a row another transaction has locked (NoWait) or waits at most the
// given seconds; the lock conflict then surfaces as a DbError of that
// statement alone, and the transaction stays usable.
//
// Not copyable. The destructor rolls back what was not committed and never
// throws.
class Transaction {
public:
    enum class Mode { ReadOnly, ReadWrite };

    // Starts the transaction, opening a closed connection. lockWaitSeconds 0
    // means no wait. Throws DbError.
    explicit Transaction(Connection& connection, Mode mode = Mode::ReadWrite, int lockWaitSeconds = 0);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    Connection& connection() const { return m_connection; }
    bool isActive() const { return m_transaction != nullptr; }

    // Throws DbError; the transaction is over either way.
    void commit();
    // Never throws.
    void rollback();

    // The live transaction, for the query objects. Throws DbError when it has
    // ended.
    Firebird::ITransaction* handle() const;

private:
    Connection& m_connection;
    Firebird::ITransaction* m_transaction = nullptr;
};

// True when a DbError code means another transaction holds the row (a lock
// conflict or an update conflict): the row is to be tried again later.
bool IsLockConflict(long code);
