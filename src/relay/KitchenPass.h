#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

struct RelayContext;
struct PendingItem;

// How the kitchen pass finds the combinations of account, waiter and slot to
// select. Plain runs the item select for every combination; Pruned first asks
// the queue once which accounts, slots and waiters have pending items and runs
// the same selects, in the same order, only for those. Both relay the same
// items in the same order and write the same rows.
enum class WalkMode { Plain, Pruned };

// The kitchen pass: every open account x every waiter x slots 0 to 5; each
// combination with pending items gets a ticket, its sends and the transfer of
// its items. The purge and the close-account pass follow it in the cycle.
class KitchenPass {
public:
    explicit KitchenPass(RelayContext& ctx)
        : m_ctx(ctx)
    {
    }

    // Errors other than failed outputs end the pass and pass to the caller.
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

    void walkAccount(const QString& key, const PendingMap* pending);
    void relayCombination(const QString& key, const QString& waiterCode, int slot);
    // Moves one item to the suite (copy, then mark), copying it only when an
    // interrupted earlier transfer did not.
    void transferItem(const PendingItem& item, const QString& itemId, int newId);
    PendingMap probe(const QStringList& keys);
    static bool keeps(const PendingMap& pending, const QString& key, int slot, const QString& waiterCode);
    QString slotDestination(int slot) const;
    QString slotPortPath(int slot) const;

    RelayContext& m_ctx;

    // Items whose ticket went out, and items copied into the suite (with their
    // suite id), while their transfer has not finished: a cycle that ended in
    // the middle of a transfer is followed by others, and these keep them from
    // printing the same ticket again every two seconds or copying an item
    // twice. An item leaves both once its queue row is marked.
    QSet<QString> m_sent;
    QHash<QString, int> m_copied;
};
