#pragma once

struct Databases;
struct PendingItem;

// Draws the next value of generator MESA through GeraID: the id of an item's
// new row in the suite database. Throws DbError (also when GeraID is empty).
int DrawMesaId(Databases& dbs);

// The two halves of an item's transfer; errors pass to the caller. CopyItem
// inserts the suite row under newId (id and idmesa); MarkItem sets the queue
// row's mesa to EXCLUIR and throws DbError when no row was marked (a row
// without id, or one removed meanwhile), since the row would then be relayed
// again.
void CopyItem(Databases& dbs, const PendingItem& item, int newId);
void MarkItem(Databases& dbs, const PendingItem& item);

// Deletes the queue rows marked EXCLUIR.
void PurgeTransferred(Databases& dbs);
