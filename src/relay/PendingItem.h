#pragma once

#include <optional>

#include <QList>
#include <QString>

class Query;

// One tablet item as the relay reads it from the queue.
struct PendingItem {
    int id = 0; // 0 when the row has none
    bool hasId = true; // false when id is NULL
    QString mesa;
    double quant = 0;
    QString codigo;
    QString nomep;
    QString texto;
    double valor = 0;
    int vend = 0; // the waiter code as a whole number (suite mesa.VEND)
    QString vendText; // the waiter code as text (cozinha2.GARCOM)
    // The row's RDB$DB_KEY as 16 hex digits, when the selection named it
    // (column ROW_KEY): it tells twin rows with the same id apart.
    QString rowKey;
    // The row's RDB$RECORD_VERSION when the selection named it (column
    // ROW_VERSION): with the row key, the row's identity. A row the server
    // stored later in the place of a deleted one has another version.
    std::optional<qint64> rowVersion;
};

// The hex text of a row key column as the query read it.
QString RowKeyText(const Query& query);

// The row's number within its table from its row key: rows written later
// have higher numbers (until the space of deleted rows is used again).
quint64 RowNumber(const QString& rowKey);

// Reads every row of an opened item selection, from its first row. A missing
// column throws DbError.
QList<PendingItem> ReadPendingItems(Query& query);
