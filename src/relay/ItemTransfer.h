#pragma once

#include "db/Statements.h"

#include <optional>

#include <QString>

struct Databases;
struct PendingItem;
class Transaction;

// Why the suite cannot hold a queue row's amounts as they are, in the
// operator's words; empty when it can. Such a row is never claimed: it stays
// in the queue, listed with the rows the relay will never take, instead of
// reaching the kitchen and never the bill.
QString SuiteRefusal(double valor, double quant);

// Draws count consecutive suite ids from generator MESA in one statement and
// returns the first; the ids are first .. first + count - 1. Throws DbError
// (also when GeraID has no row).
int DrawMesaIds(Databases& dbs, int count);

// Copies one queue item into the suite's mesa under its suite id, inside the
// caller's suite transaction. Throws DbError.
void CopyItem(Databases& dbs, const PendingItem& item, int newId, Transaction& suite);

// Marks the queue row as transferred (by its id, row key and record version),
// inside the caller's interface transaction; returns how many rows changed
// (1, or 0 when the row read is gone). Throws DbError.
quint64 MarkItemRow(Databases& dbs, const Statements::QueueRow& row, Transaction& tx);

// Deletes the rows marked as transferred.
void PurgeTransferred(Databases& dbs);
