#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include "relay/EntrySender.h"
#include "relay/PendingItem.h"
#include "relay/RelayJournal.h"

struct RelayContext;
class DestinationSinks;

// How the kitchen pass finds the items of each combination of account, waiter
// and slot. Plain runs the item select for every combination; Pruned first
// asks the queue once which accounts, slots and waiters have pending items and
// runs the same selects, in the same order, only for those; Grouped reads the
// pending rows of the walk's accounts once and groups them in memory, running
// a combination's own select only where it cannot match a row to it with
// certainty. All three relay the same items in the same order and write the
// same rows.
enum class WalkMode { Plain, Pruned, Grouped };

// The kitchen pass: every open account x every waiter x slots 0 to 5; each
// combination with pending items gets a ticket, its sends and the transfer of
// its items. The purge and the close-account pass follow it in the cycle.
//
// The pass works through the relay journal in four steps:
// 1. the walk selects the pending items of each combination, leaving out rows
//    the journal already holds;
// 2. the new tickets are built and claimed in the journal, with the suite ids
//    of their items drawn as one block, in walk order;
// 3. every open ticket (new ones and ones an earlier cycle or run left
//    unfinished) is sent to its destinations;
// 4. the items are copied into the suite in one transaction, and their queue
//    rows marked in one transaction together with the journal.
// A ticket or item that fails is set aside with its reason and tried again
// after a pause; the others go on.
class KitchenPass {
public:
    KitchenPass(RelayContext& ctx, RelayJournal& journal, DestinationSinks& sinks)
        : m_ctx(ctx)
        , m_journal(journal)
        , m_sender(ctx, journal, sinks)
    {
    }

    // Errors of the walk or of the journal end the pass and pass to the
    // caller; failures of single tickets and items are set aside.
    void run(WalkMode mode);

private:
    // Which combinations the queue holds pending items for, as the server
    // matched them. A value the relay cannot map back with certainty keeps
    // the combinations it could belong to.
    struct PendingMap {
        bool everything = false; // keep every combination
        QSet<QString> keys; // accounts with pending rows
        QHash<QString, QStringList> waiterCodes; // key|slot -> vend values ("*" = any)
    };

    // A combination with pending items found by the walk.
    struct Combination {
        QString tableKey;
        QString waiterCode;
        QString waiterName;
        int slot = 0;
        QList<PendingItem> items;
    };

    // The pending rows of the walk's accounts, read at once and grouped by
    // account and slot, in the order the server returned them.
    struct Grouped {
        bool uncertain = false; // a row matched by rules the relay cannot mirror
        QHash<QString, QList<PendingItem>> rows; // key|slot -> rows
        QSet<QString> uncertainCombos; // key|slot whose rows need their own select
    };
    struct Waiter {
        QString code;
        QString name;
    };

    void walk(WalkMode mode);
    void walkAccount(const QString& key, const PendingMap* pending);
    void walkGrouped(const QStringList& keys);
    Grouped readPending(const QStringList& distinctKeys);
    void selectCombination(
        const QString& key, const QString& waiterCode, const QString& waiterName, int slot);
    void addCombination(const QString& key, const QString& code, const QString& name, int slot,
        const QList<PendingItem>& rows);
    PendingMap probe(const QStringList& keys);
    static bool keeps(const PendingMap& pending, const QString& key, int slot, const QString& waiterCode);

    void claim();
    QList<RelayJournal::Send> sendsOf(int slot) const;
    void copyItems(const QList<RelayJournal::Entry*>& entries);
    void markItems(const QList<RelayJournal::Entry*>& entries);

    RelayContext& m_ctx;
    RelayJournal& m_journal;
    EntrySender m_sender;
    QList<Combination> m_found;
    QSet<QString> m_taken; // row keys the walk already gave a combination
};

// The rows of one ticket in the order the server sorts their mesa texts and,
// among rows of the same mesa (whose order the item select's "order by mesa"
// leaves open), in the order the tablets wrote them (their row numbers).
QList<PendingItem> InArrivalOrder(QList<PendingItem> rows);
