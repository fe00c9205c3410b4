#pragma once

#include <array>
#include <functional>
#include <optional>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include "output/PrintDocument.h"
#include "db/Statements.h"
#include "relay/PendingItem.h"

class Connection;
class Transaction;

// The relay journal: what the relay is about to do and has done for every
// queue row, kitchen ticket and bill, kept in tables of the program's own in
// the interface database (RELAY_TICKET, RELAY_ITEM and the generator
// RELAY_TICKET_ID). The tablets' queue and the suite's tables stay as they are.
//
// Before anything leaves the program for an item, the journal records it
// durably with the suite id drawn for it and the document to print. After
// each step it records that the step happened; the mark of a queue row and
// the end of its journal item are committed in one transaction, since both
// live in the interface database. A cycle (after a crash, the first cycle of
// the next run) finishes what the journal says was begun, each step only when
// it is certain it did not take effect: a suite row is copied only when no
// row has its drawn id, a ticket is sent again only when its print job is not
// known to the print system.
//
// The journal's open entries are read once per run and then held here; this
// program is the only writer (one relay per site), so an idle cycle costs no
// statement.
class RelayJournal {
public:
    enum class Kind { Kitchen, Bill };

    // One send of a document to a destination. The destination text is the
    // one in force when the send was last tried.
    struct Send {
        QString destination;
        QString portPath;
        bool done = false;
        // Begun to a destination that cannot be asked afterwards and not
        // recorded done: after a crash it may or may not have happened.
        bool begun = false;
        bool asRecorded = true; // destination and port path as the journal holds them
        // Given up by the operator (delivered by hand): recorded done, never
        // sent.
        bool discarded = false;
    };

    struct Item {
        int position = 0; // in the ticket, from 0
        QString rowKey; // the queue row's RDB$DB_KEY, 16 hex digits
        std::optional<qint64> rowVersion; // its RDB$RECORD_VERSION (absent in older entries)
        int suiteId = 0;
        PendingItem row; // the queue row as it was read
        std::optional<int> queueId; // id of the queue row (absent when NULL)
        bool done = false; // copied and its queue row marked
        bool copyKnown = false; // copied in this run, not yet marked

        // The queue row as the statements address it.
        Statements::QueueRow queueRow() const { return { queueId, rowKey, rowVersion }; }
    };

    // A kitchen ticket's send that did not print (its job not printed in
    // time, or its printer refused it) and went to the slot's fallback
    // printer instead: the fallback send follows the ticket's own sends
    // (send 2 of a ticket with one, send 3 of one with two).
    // The first job is cancelled before the fallback may go, and the
    // journal records each step, so that the ticket prints once.
    struct Fallback {
        enum class State {
            None,
            // Recorded before the first job is cancelled; the fallback send
            // waits until the print system confirms the job will not print.
            Withdrawing,
            // The first job will not print (cancelled, ended without
            // printing, or never accepted): the fallback send is due.
            Withdrawn,
            // The first job could not be cancelled (it printed): no fallback.
            Kept,
        };
        State state = State::None;
        int of = -1; // the send replaced (0 or 1)
        int send = -1; // the fallback send's index
        QDateTime at; // when it was diverted
    };

    // A document on its way out, with what it is made of. For a bill, the
    // request's row key, id and account take the place of items.
    struct Entry {
        qint64 id = 0;
        Kind kind = Kind::Kitchen;
        QDateTime created;
        QString tableKey;
        QString waiterCode;
        QString waiterName;
        int slot = 0;
        PrintDocument document;
        QStringList preamble; // printer control lines sent before the document
        QList<Send> sends;
        QList<Item> items;
        QString requestKey;
        std::optional<qint64> requestVersion;
        std::optional<int> requestId;
        bool requestDeleted = false;
        // Problems: the last failure, how many attempts failed in a row and
        // when the next one is due.
        QString error;
        int failures = 0;
        QDateTime nextTry;
        bool dismissed = false; // the operator took it off the list
        // Claimed by this run and not yet tried: nothing of it can have left
        // the program before, so no step needs checking.
        bool fresh = false;
        // The interface database's own mark (from its creation time, which a
        // restore or a new database renews), part of every job title.
        QString instance;
        Fallback fallback;
        // A reprint as a history row: the entry reprinted, its one send, the
        // reprint's own job title and what was done with the first copy.
        qint64 reprintOf = 0;
        QString reprintTitle;
        QString reprintNote;
        // The last reprint of this entry that went out (history only).
        QDateTime reprintedAt;

        // The unique title of the print job of send index i: unique across
        // restored and re-created databases too.
        QString jobTitle(int send) const;
        bool allSent() const;
        bool allItemsDone() const;
        bool finished() const;
    };

    explicit RelayJournal(Connection& interfaceDb);

    // Creates the journal tables when missing and reads the open entries; the
    // first call of a run does the work, later calls nothing. Throws DbError.
    void load();

    // Open entries of a kind, oldest first.
    QList<Entry*> open(Kind kind);
    QList<const Entry*> open(Kind kind) const;
    // True when the queue row, as read (row key and record version), is
    // already held by an open entry.
    bool holdsRow(const PendingItem& row) const;
    Entry* entryForRequest(const QString& rowKey, std::optional<qint64> version);

    // Records new entries durably in one transaction, giving each its id;
    // pause is called between the blocks of statements. Throws DbError;
    // nothing is recorded then.
    void claim(QList<Entry>& entries, const std::function<void()>& pause = {});

    // Records durably, before a send to a destination that cannot be asked
    // afterwards, that it begins and where it goes; the records of sends
    // done before it are written in the same statement.
    void beginSend(Entry& entry, int send);
    // A begun send returned: recorded with the next beginSend or by
    // flushSends, whichever comes first.
    void sendReturned(Entry& entry, int send);
    // Writes the records of returned sends not yet written. Throws DbError.
    void flushSends();
    // A send failed; when nothing of it can have happened, it is no longer
    // begun (recorded with the failure).
    void sendFailed(Entry& entry, int send, bool inDoubt);
    // Records that a send went out (or that it is certain it had), now.
    void recordSent(Entry& entry, int send);
    // The same, held in memory until the statements of the cycle's mark
    // transaction are taken (pendingWrites): a send whose record is lost in
    // a crash is asked about again, so the record need not be immediate.
    void noteSent(Entry& entry, int send);
    // Records a failure of the entry: the reason, one more failure, and the
    // next attempt after a pause that doubles up to a minute.
    void recordFailure(Entry& entry, const QString& reason, const QDateTime& now);
    // Clears the failure record after a step went through.
    void recordSuccess(Entry& entry);
    // The statements that record the items done, for a batch of the mark
    // transaction.
    QString itemsDoneStatement(const QList<const Item*>& items, qint64 entryId) const;
    // The statements that record the noted sends and end the entries that are
    // finished, for a batch of the mark transaction; once it has committed,
    // committed() drops the finished entries from the open ones.
    QStringList pendingWrites(const QList<Entry*>& entries) const;
    // An item whose queue row the mark transaction marked, recorded by
    // pendingWrites; undone when that transaction did not commit.
    void noteItemDone(Item& item, qint64 entryId);
    void noteItemNotDone(Item& item, qint64 entryId);
    // An item known to be in the suite under its drawn id (copied by this
    // run, or found there), not yet marked.
    void noteCopied(Item& item) { item.copyKnown = true; }
    // The entry has been tried: from now on what it began is asked about.
    void noteTried(Entry& entry) { entry.fresh = false; }
    void committed(const QList<Entry*>& entries);
    void recordRequestDeleted(Entry& entry);
    // Ends the entry when everything of it is done (or it was dismissed), and
    // drops it from the open ones.
    void closeIfFinished(Entry& entry);
    // The operator dismissed the entry's problem: it is no longer listed; it
    // is still retried.
    void dismiss(qint64 entryId);

    // Sends a kitchen ticket's send to its slot's fallback printer instead:
    // recorded durably, with the replaced send counted as done. withdraw
    // says whether a print job must be cancelled first (Withdrawing) or the
    // fallback send is due at once (Withdrawn: the printer never took the
    // job). An ended entry is opened again (its items stay done). Returns
    // the open entry, or null when the entry is gone or already went to a
    // fallback. Throws DbError.
    Entry* divert(qint64 entryId, int send, const QString& printer, const QDateTime& now, bool withdraw);
    // The first job will not print: the fallback send is due.
    void recordWithdrawn(Entry& entry);
    // The first job printed after all: no fallback; the entry ends when
    // everything else of it is done.
    void recordKept(Entry& entry);
    // Kitchen tickets made at or after `since`, ended or not, not sent to a
    // fallback, with a send done (ids and those sends' destinations): what a
    // restart watches again for its fallback.
    struct DoneSend {
        qint64 entryId = 0;
        int send = 0;
        int slot = 0;
        QString destination;
        QDateTime created;
    };
    QList<DoneSend> doneKitchenSends(const QDateTime& since);
    // The interface database's mark in job titles (known after load).
    const QString& instance() const { return m_instance; }
    // The line a fallback send begins with, naming where it should have gone.
    static QString fallbackLine(const QString& destination);
    // The operator gave the entry's sends up (the ticket was delivered by
    // hand): the sends not done are recorded done and discarded, its problem
    // is cleared, and its items still go to the suite and are marked by the
    // next cycle, which then ends it. Returns false when the entry is not
    // open or had nothing left to send. Throws DbError.
    bool discard(qint64 entryId);

    // A reprint, for the history: kept in RELAY_REPRINT.
    struct Reprinted {
        qint64 entryId = 0; // the entry reprinted
        QDateTime when;
        QString destination;
        QString portPath;
        QString jobTitle;
        QString error; // empty when it went out
        QString note; // what became of the first copy ("trabalho 12 cancelado em ZelborOff")
    };
    // Records it in a transaction of its own and returns its id. Throws
    // DbError.
    qint64 recordReprint(const Reprinted& reprint);

    // True when the entry is due for another attempt at now.
    static bool due(const Entry& entry, const QDateTime& now);

    // Entries of the last days, newest first (the history of tickets and
    // bills), with the reprints made since as entries of their own
    // (reprintOf: the entry's document, one send, its reprint's title).
    QList<Entry> history(const QDateTime& since);

    // Forgets what was read (a test restarts the relay with it).
    void reset();
    // Something failed: the next load checks that the tables are there and
    // creates them again, with the open entries held here, when they are not.
    void checkOnNextLoad();

    // The line a document sent again after a send in doubt begins with.
    static QString possibleRepeatLine();

private:
    // Returns true when the tables had to be made.
    bool ensureTables();
    void readInstance();
    // Entries (with their items) of a condition on RELAY_TICKET t, newest
    // first.
    QList<Entry> readEntries(const QString& condition, Transaction& tx);
    void readOpen();
    void rewriteOpen();
    QStringList insertStatements(const Entry& e) const;
    // The records of begun sends that returned, and forgetting them once
    // written.
    QStringList returnedStatements() const;
    void returnedWritten();
    // Runs the statements in one transaction of their own, committed.
    void writeDurably(const QStringList& statements);
    void own(const Entry& e);
    void updateProblem(const Entry& entry);
    Entry* find(qint64 id);
    Entry* readOne(qint64 id);
    void runWrites(const QStringList& statements);

    Connection& m_db;
    bool m_loaded = false;
    QString sentStatement(const Entry& entry, int send) const;
    void forget(Entry& entry);

    QMap<qint64, Entry> m_open; // by id, so oldest first
    QSet<QPair<qint64, int>> m_unrecordedSends; // noted, not yet written
    QSet<QPair<qint64, int>> m_unrecordedDone; // items noted done, not yet written
    QList<QPair<qint64, int>> m_returned; // begun sends that returned, not yet written
    QHash<QString, qint64> m_rowOwners; // queue row identity -> entry id
    bool m_check = false; // check the tables on the next load
    QString m_instance;
};

// The pause before the next attempt after the given number of failures in a
// row: 2 s doubled each time, at most 60 s.
int RetryPauseSeconds(int failures);
