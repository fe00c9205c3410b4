#pragma once

#include <optional>

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Every statement the system runs, as the lines of its text. Values are
// embedded as SQL string literals (SqlQuote), numbers included; texts are cut
// to the lengths the suite columns take before quoting.
namespace Statements {

// Relay walk.
QStringList allOpenAccounts(); // "select * from CabMesa "
QStringList allWaiters(); // "select * from vendedor "
QStringList pendingItems(const QString& tableKey, int slot, const QString& waiterCode);

// One probe of the tablet queue for the whole walk: which of these account
// keys have items waiting for the kitchen, with their slot and waiter.
QStringList pendingProbe(const QStringList& tableKeys);

// Kitchen monitor row. dateTimeText is cut to 20, productName to 28, and the
// complement is cut to 28 then cleaned.
QStringList monitorRow(int identifier, const QString& dateTimeText, const QString& tableKey,
    const QString& waiterCode, const QString& productName, double quantity, const QString& complement);

// Item transfer.
QStringList nextMesaId(); // "SELECT GEN_ID(MESA,1) AS teste FROM GeraID "
QStringList copyItem(int newId, const QString& code, double price, double quantity, const QString& mesa,
    const QString& complement, const QString& productName, int waiter);
QStringList markItem(int oldId);
QStringList purge(); // "delete from  mesa  where mesa = 'EXCLUIR'"

// Close-account requests.
QStringList closeRequests();
QStringList accountHeader(const QString& mesa);
QStringList accountItems(const QString& mesa);
QStringList waiterByCode(const QString& code);
QStringList accountStatus(const QString& mesa);
QStringList deleteRequest(int id);

// Switch tables.
QStringList switchTableProbe(const QString& tableName);
QStringList createSwitchTable(const QString& tableName); // FECHAR, CONFIG or PROMOCAO

// Queue rows by their row key (the server's RDB$DB_KEY, as 16 hex digits)
// and their record version (RDB$RECORD_VERSION, the transaction that wrote
// the row as it was read): twin rows that share an id are still told apart,
// and a row stored later in the place of a deleted one (the server uses the
// place again) is never taken for it, so a mark or a delete touches exactly
// the row that was relayed. The selects name the columns ROW_KEY and
// ROW_VERSION.
QStringList pendingItemsKeyed(const QString& tableKey, int slot, const QString& waiterCode);
QStringList closeRequestsKeyed();
// Every queue row waiting for the kitchen in slots 0 to 5 whose mesa matches
// one of the account keys, with its row key, in the order the server keeps
// them.
QStringList pendingRowsKeyed(const QStringList& tableKeys);
// One queue row as the relay read it: its id (absent when NULL), row key and
// record version (absent for rows recorded before versions were read).
struct QueueRow {
    std::optional<int> id;
    QString rowKey;
    std::optional<qint64> version;
};
// Marks the queue row as transferred: update  mesa set mesa = 'EXCLUIR' where
// id = '<id>' and rdb$db_key = x'<key>' and rdb$record_version = <version>
// (id is null for a row without one).
QStringList markItemKeyed(const QueueRow& row);
// Marks many queue rows at once, each as markItemKeyed does, as one block
// that returns (column MARKED) how many rows they changed in all.
QStringList markItemsCounted(const QList<QueueRow>& rows);
QStringList deleteRequestKeyed(const QueueRow& row);

// Draws count consecutive values of generator MESA at once; the result
// column "teste" holds the last of them.
QStringList nextMesaIds(int count);
// Which of these suite ids already have a row in the suite's mesa (column ID),
// or a kitchen monitor row (cozinha2, column IDMESA).
QStringList suiteItemsWithIds(const QList<int>& ids);
QStringList monitorRowsForIds(const QList<int>& ids);

} // namespace Statements
