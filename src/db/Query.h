#pragma once

#include <vector>

#include <QString>
#include <QStringList>
#include <QVariant>

class Connection;
class DbError;
class Transaction;

// A named statement holder bound to one connection. A statement's life: close,
// clear the text, add lines, then open (a select: every row is fetched at once
// and the transaction committed, then walked with first / next / eof) or
// execute (anything else, committed at once). A closed connection is opened
// first. No bind parameters: values are in the text, quoted by SqlQuote.
class Query {
public:
    Query(Connection& connection, QString name);
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    const QString& name() const { return m_name; }
    Connection& connection() const { return m_connection; }

    void close();
    void clearSql() { m_lines.clear(); }
    void addLine(const QString& line) { m_lines.append(line); }
    // close + clearSql + addLine for each line.
    void setSql(const QStringList& lines);
    const QStringList& lines() const { return m_lines; }
    // The statement text: the lines joined with line breaks.
    QString sql() const;

    // Throws DbError.
    void open();
    void execute();
    // The same inside a transaction of the caller's, which ends it: a failed
    // statement is undone alone and the transaction stays usable.
    void open(Transaction& transaction);
    void execute(Transaction& transaction);

    bool isOpen() const { return m_open; }
    int rowCount() const { return static_cast<int>(m_rows.size()); }
    void first() { m_row = 0; }
    void next()
    {
        if (m_row < rowCount())
            ++m_row;
    }
    bool eof() const { return m_row >= rowCount(); }

    // Fields of the current row by name, without regard to letter case. A NULL
    // reads as empty text or 0. An open result without rows reads every field
    // as NULL; once the walk has passed the last row, the last row stays
    // current. An unknown name, or a query that is not open, throws DbError; a
    // text that does not convert to a number throws DbError.
    bool hasField(const QString& name) const;
    QString fieldAsText(const QString& name) const;
    double fieldAsFloat(const QString& name) const;
    int fieldAsInteger(const QString& name) const;

    // The raw value of a field: QString (text, text blob), qint64 (integers),
    // double (floating point, numeric and decimal with their scale), QDate,
    // QTime, QDateTime, bool, QByteArray (binary blob); NULL is an invalid
    // QVariant.
    QVariant field(const QString& name) const;
    // The column names of the open result, as the server gives them.
    const QStringList& fieldNames() const { return m_columnNames; }
    // Rows changed by the last execute (insert, update, delete), else 0.
    quint64 rowsAffected() const { return m_rowsAffected; }

private:
    void run(Transaction* outer, bool fetch);
    void fetchAll(Transaction* outer);
    void runStatement(Transaction* outer);
    const QVariant& value(const QString& name) const;
    void fail(const DbError& error);

    Connection& m_connection;
    QString m_name;
    QStringList m_lines;
    bool m_open = false;
    QStringList m_columnNames;
    QStringList m_fieldNames; // upper case, for the look-up
    std::vector<std::vector<QVariant>> m_rows;
    int m_row = 0;
    quint64 m_rowsAffected = 0;
};
