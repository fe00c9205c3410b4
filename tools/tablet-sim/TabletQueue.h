#pragma once

#include <QString>
#include <QStringList>

class Connection;

// Writes what the tablet side writes into the interface queue: ordered items
// (COZINHA "9") and close-account requests (COZINHA "7"). Accounts and waiters
// are checked against the suite database first.
//
// Row ids come from a generator of the simulator's own in the interface
// database (created on first use; the queue table itself is left as the
// tablets have it), so several simulators writing at once never draw the same
// id.
class TabletQueue {
public:
    TabletQueue(Connection& interfaceDb, Connection& suiteDb);

    // The account as the suite holds it in CabMesa.MESA; throws
    // std::runtime_error when there is no such open account.
    QString findAccount(const QString& table);
    // Throws std::runtime_error when no waiter has that code.
    void checkWaiter(int waiter);

    QStringList openAccounts();
    QList<int> waiterCodes();

    // The generator the ids are drawn from.
    static constexpr const char* kIdGenerator = "SIMULADOR_MESA";

    // Returns the queue row's id.
    int order(const QString& table, int waiter, int slot, const QString& code, const QString& name,
        double quantity, double price, const QString& complement);
    int close(const QString& table, double persons);

private:
    // A new id, above every id in the queue now.
    int nextId();
    void createIdGenerator();

    int insertRow(const QString& mesa, const QString& slot, const QString& cozinha, int waiter,
        const QString& code, const QString& name, const QString& complement, double quantity, double price);

    Connection& m_interface;
    Connection& m_suite;
    bool m_generatorReady = false;
};
