#pragma once

#include <optional>

#include <QString>

struct Databases;
struct PendingItem;
class Transaction;

// Draws count consecutive suite ids from generator MESA in one statement and
// returns the first; the ids are first .. first + count - 1. Throws DbError
// (also when GeraID has no row).
int DrawMesaIds(Databases& dbs, int count);

// Copies one queue item into the suite's mesa under its suite id, inside the
// caller's suite transaction. Throws DbError.
void CopyItem(Databases& dbs, const PendingItem& item, int newId, Transaction& suite);

// Marks the queue row with that row key (and id) as transferred, inside the
// caller's interface transaction; returns how many rows changed (1, or 0 when
// the row is gone). Throws DbError.
quint64 MarkItemRow(Databases& dbs, std::optional<int> queueId, const QString& rowKey, Transaction& tx);

// Deletes the rows marked as transferred.
void PurgeTransferred(Databases& dbs);
