#pragma once

#include <QString>
#include <QStringList>

class Query;
class Transaction;

// Runs many statements (inserts, updates, deletes) inside the caller's
// transaction in few round trips: they are sent together as the body of
// EXECUTE BLOCK statements, each of at most about 32 KB of text. A block that
// fails is undone whole (the transaction stays usable); the caller then
// finds the failing statement by running the block's statements one by one.
//
// Each entry of statements is one statement's text, without its final
// semicolon.
class Batch {
public:
    explicit Batch(const QStringList& statements);

    int blockCount() const { return static_cast<int>(m_blocks.size()); }
    // The statements of block i.
    const QStringList& statementsOf(int block) const { return m_blocks.at(block); }
    // Runs block i on the query. Throws DbError.
    void run(int block, Query& query, Transaction& tx) const;

private:
    QList<QStringList> m_blocks;
};
