#pragma once

#include <QList>
#include <QString>

class Query;

// One tablet item as the relay reads it from the queue.
struct PendingItem {
    int id = 0;
    QString mesa;
    double quant = 0;
    QString codigo;
    QString nomep;
    QString texto;
    double valor = 0;
    int vend = 0; // the waiter code as a whole number (suite mesa.VEND)
    QString vendText; // the waiter code as text (cozinha2.GARCOM)
};

// Reads every row of an opened item selection, from its first row. A missing
// column throws DbError.
QList<PendingItem> ReadPendingItems(Query& query);
