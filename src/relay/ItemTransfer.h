#pragma once

struct Databases;
struct PendingItem;

// Draws the next value of generator MESA through GeraID: the id of an item's
// new row in the suite database. Throws DbError (also when GeraID is empty).
int DrawMesaId(Databases& dbs);

// Copies one tablet item into the suite's mesa under newId (id and idmesa) and
// marks the queue row EXCLUIR. Errors pass to the caller.
void TransferItem(Databases& dbs, const PendingItem& item, int newId);

// Deletes the queue rows marked EXCLUIR.
void PurgeTransferred(Databases& dbs);
