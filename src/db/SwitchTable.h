#pragma once

#include <QString>

class Connection;

// A one-column switch table of the interface database (FECHAR, PROMOCAO) used
// as a table object: the first row's value is read, and written by editing the
// first row, or by inserting it when the table is empty. Errors throw DbError.
class SwitchTable {
public:
    SwitchTable(Connection& connection, QString table, QString column);

    // The first row's value as text; empty when the table has no row.
    QString readFirst();
    // Edits the first row, or inserts it when there is none; committed at once.
    void write(const QString& value);

private:
    Connection& m_connection;
    QString m_table;
    QString m_column;
};
