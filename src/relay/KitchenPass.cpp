#include "relay/KitchenPass.h"

#include <algorithm>
#include <exception>

#include "config/DestinationWords.h"
#include "config/LineList.h"
#include "config/PrinterSlots.h"
#include "config/SettingsFolder.h"
#include "db/Batch.h"
#include "db/Databases.h"
#include "db/DbError.h"
#include "db/Schema.h"
#include "db/Statements.h"
#include "db/Transaction.h"
#include "output/Destination.h"
#include "output/PrintDocument.h"
#include "relay/Clock.h"
#include "relay/DestinationSinks.h"
#include "relay/ItemTransfer.h"
#include "relay/KitchenTicket.h"
#include "relay/LiveSettings.h"
#include "relay/RelayContext.h"
#include "relay/RelayNotices.h"
#include "relay/TableKey.h"
#include "text/Formatting.h"

namespace {

constexpr int kFirstSlot = Schema::Codes::kFirstSlot;
constexpr int kLastSlot = Schema::Codes::kLastSlot;
// Ids listed in one statement at most (the server takes 1500 values).
constexpr int kListBatch = 1000;
// Queue rows marked by one statement.
constexpr int kMarkBatch = 100;

const QString kColMesa = QString::fromLatin1(Schema::Interface::Mesa::kMesa);
const QString kColCodigo = QString::fromLatin1(Schema::Suite::Vendedor::kCodigo);
const QString kColImp = QString::fromLatin1(Schema::Interface::Mesa::kImp);
const QString kColVend = QString::fromLatin1(Schema::Interface::Mesa::kVend);
const QString kColNome = QString::fromLatin1(Schema::Suite::Vendedor::kNome);

// The keys without repeats, first seen first (an account listed twice).
QStringList DistinctKeys(const QStringList& keys)
{
    QStringList out;
    QSet<QString> seen;
    for (const QString& key : keys)
        if (!seen.contains(key)) {
            seen.insert(key);
            out.append(key);
        }
    return out;
}

QString comboKey(const QString& key, int slot)
{
    return key + QLatin1Char('|') + QString::number(slot);
}

// A plain whole number written without sign or blanks, as an integer column
// or an integer code reads; anything else cannot be compared with certainty.
bool isPlainInteger(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (!c.isDigit() || c.unicode() > 127)
            return false;
    return true;
}

} // namespace

QList<PendingItem> InArrivalOrder(QList<PendingItem> rows)
{
    // The server's order of the distinct mesa texts (its sort), each kept
    // once, first seen first.
    QHash<QString, int> group;
    for (const PendingItem& item : rows)
        if (!group.contains(item.mesa))
            group.insert(item.mesa, static_cast<int>(group.size()));
    std::stable_sort(rows.begin(), rows.end(), [&](const PendingItem& a, const PendingItem& b) {
        const int ga = group.value(a.mesa), gb = group.value(b.mesa);
        if (ga != gb)
            return ga < gb;
        return RowNumber(a.rowKey) < RowNumber(b.rowKey);
    });
    return rows;
}

void KitchenPass::run(WalkMode mode)
{
    m_journal.load();
    m_found.clear();
    walk(mode);
    m_ctx.yield();
    claim();
    m_ctx.yield();

    const QDateTime now = m_ctx.clock.now();
    QList<RelayJournal::Entry*> active;
    for (RelayJournal::Entry* entry : m_journal.open(RelayJournal::Kind::Kitchen))
        if (entry->fresh || RelayJournal::due(*entry, now))
            active.append(entry);
    if (active.isEmpty())
        return;

    for (RelayJournal::Entry* entry : active) {
        m_sender.send(*entry, sendsOf(entry->slot), Destination::Use::Kitchen);
        m_ctx.yield();
    }
    m_sender.flush();
    copyItems(active);
    // Entries finished by the marks leave the journal's open ones (and
    // memory) here; the others are tried again by later cycles.
    for (RelayJournal::Entry* entry : active)
        m_journal.noteTried(*entry);
    markItems(active);
}

// ---------------------------------------------------------------------------
// Walk

void KitchenPass::walk(WalkMode mode)
{
    m_taken.clear();
    Query& accounts = m_ctx.dbs.TabMesa;
    accounts.setSql(Statements::allOpenAccounts());
    accounts.open();

    if (mode == WalkMode::Plain) {
        for (accounts.first(); !accounts.eof(); accounts.next())
            walkAccount(QString(), nullptr);
        return;
    }

    QStringList keys;
    for (accounts.first(); !accounts.eof(); accounts.next())
        keys.append(TableKey(accounts.fieldAsText(kColMesa), m_ctx.regional));
    if (keys.isEmpty())
        return;
    if (mode == WalkMode::Grouped) {
        walkGrouped(keys);
        return;
    }
    const PendingMap pending = probe(keys);
    if (!pending.everything && pending.keys.isEmpty())
        return;
    int row = 0;
    for (accounts.first(); !accounts.eof(); accounts.next(), ++row) {
        const QString& key = keys.at(row);
        if (pending.everything || pending.keys.contains(key))
            walkAccount(key, &pending);
    }
}

// One account: every waiter x slots 0 to 5. Without a pending map every
// combination runs its select, and the key is computed for each, as the
// account row reads then.
void KitchenPass::walkAccount(const QString& prunedKey, const PendingMap* pending)
{
    Query& account = m_ctx.dbs.TabMesa;
    Query& waiters = m_ctx.dbs.Vendedor;
    waiters.setSql(Statements::allWaiters());
    waiters.open();
    for (waiters.first(); !waiters.eof(); waiters.next()) {
        // A waiter without a code owns no queue item (vend holds whole
        // numbers), and comparing vend with an empty text fails on the server
        // for every account with items, which would stall the relay.
        if (waiters.fieldAsText(kColCodigo).isEmpty())
            continue;
        for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
            const QString key = pending ? prunedKey : TableKey(account.fieldAsText(kColMesa), m_ctx.regional);
            const QString code = waiters.fieldAsText(kColCodigo);
            if (pending && !keeps(*pending, key, slot, code))
                continue;
            selectCombination(key, code, waiters.fieldAsText(kColNome), slot);
        }
    }
}

void KitchenPass::selectCombination(
    const QString& key, const QString& waiterCode, const QString& waiterName, int slot)
{
    Query& select = m_ctx.dbs.MesaPalm;
    select.setSql(Statements::pendingItemsKeyed(key, slot, waiterCode));
    select.open();
    if (select.rowCount() == 0)
        return;
    const QList<PendingItem> rows = InArrivalOrder(ReadPendingItems(select));
    select.close();
    addCombination(key, waiterCode, waiterName, slot, rows);
}

void KitchenPass::addCombination(
    const QString& key, const QString& code, const QString& name, int slot, const QList<PendingItem>& rows)
{
    Combination combination;
    combination.tableKey = key;
    combination.waiterCode = code;
    combination.waiterName = name;
    combination.slot = slot;
    // Rows an open ticket already holds are that ticket's; a row the walk
    // gave an earlier combination (an account listed twice) is that one's. A
    // row the suite cannot hold is left in the queue.
    for (const PendingItem& item : rows) {
        if (m_journal.holdsRow(item) || m_taken.contains(item.rowKey) || !SuiteRefusal(item.valor, item.quant).isEmpty())
            continue;
        m_taken.insert(item.rowKey);
        combination.items.append(item);
    }
    if (!combination.items.isEmpty())
        m_found.append(combination);
}

KitchenPass::Grouped KitchenPass::readPending(const QStringList& distinctKeys)
{
    Grouped grouped;
    const QSet<QString> keySet(distinctKeys.begin(), distinctKeys.end());
    QHash<QString, QString> rawMesa; // key -> the first mesa as stored
    Query& q = m_ctx.dbs.MesaPalm;
    for (qsizetype from = 0; from < distinctKeys.size(); from += kListBatch) {
        q.setSql(Statements::pendingRowsKeyed(distinctKeys.mid(from, kListBatch)));
        q.open();
        const QList<PendingItem> rows = ReadPendingItems(q);
        // The columns as the server matched them, row by row.
        int row = 0;
        for (q.first(); !q.eof(); q.next(), ++row) {
            const QString raw = q.fieldAsText(kColMesa);
            QString mesa = raw;
            while (mesa.endsWith(QLatin1Char(' ')))
                mesa.chop(1);
            if (!keySet.contains(mesa)) {
                grouped.uncertain = true; // matched by rules the relay cannot mirror
                continue;
            }
            // The combination's own select orders its rows by mesa: rows that
            // differ only in trailing blanks are equal to the match but not to
            // the server's sort, so such a combination runs its own select.
            // Rows with the very same mesa keep the order the server keeps
            // them in, as the sort of equal values does.
            const auto first = rawMesa.constFind(mesa);
            if (first == rawMesa.constEnd())
                rawMesa.insert(mesa, raw);
            else if (*first != raw)
                for (int s = kFirstSlot; s <= kLastSlot; ++s)
                    grouped.uncertainCombos.insert(comboKey(mesa, s));
            const QString imp = q.fieldAsText(kColImp);
            bool ok = false;
            const int slot = imp.toInt(&ok);
            if (!ok || imp.size() != 1 || slot < kFirstSlot || slot > kLastSlot) {
                for (int s = kFirstSlot; s <= kLastSlot; ++s)
                    grouped.uncertainCombos.insert(comboKey(mesa, s));
                continue;
            }
            grouped.rows[comboKey(mesa, slot)].append(rows.at(row));
        }
        q.close();
    }
    return grouped;
}

// The walk of Pruned, every account x waiter x slot in the same order, with
// the items taken from the rows read at once. A combination whose rows the
// relay cannot match with certainty (a slot written oddly, a waiter code or a
// vend that is no plain number) runs its own select.
void KitchenPass::walkGrouped(const QStringList& keys)
{
    const QStringList distinctKeys = DistinctKeys(keys);
    const Grouped grouped = readPending(distinctKeys);
    if (grouped.uncertain) {
        // Fall back to the pruned walk, whose selects the server matches.
        const PendingMap pending = probe(keys);
        Query& accounts = m_ctx.dbs.TabMesa;
        int row = 0;
        for (accounts.first(); !accounts.eof(); accounts.next(), ++row)
            if (pending.everything || pending.keys.contains(keys.at(row)))
                walkAccount(keys.at(row), &pending);
        return;
    }
    if (grouped.rows.isEmpty() && grouped.uncertainCombos.isEmpty())
        return;

    // The waiters are read once for the whole walk.
    QList<Waiter> waiters;
    Query& w = m_ctx.dbs.Vendedor;
    w.setSql(Statements::allWaiters());
    w.open();
    for (w.first(); !w.eof(); w.next())
        waiters.append(Waiter { w.fieldAsText(kColCodigo), w.fieldAsText(kColNome) });

    for (const QString& key : keys) {
        bool any = false;
        for (int s = kFirstSlot; s <= kLastSlot && !any; ++s)
            any = grouped.rows.contains(comboKey(key, s))
                || grouped.uncertainCombos.contains(comboKey(key, s));
        if (!any)
            continue;
        for (const Waiter& waiter : waiters) {
            // A waiter without a code owns no queue item.
            if (waiter.code.isEmpty())
                continue;
            const QString code = waiter.code.trimmed();
            for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
                const QString combo = comboKey(key, slot);
                const auto rows = grouped.rows.constFind(combo);
                const bool uncertain = grouped.uncertainCombos.contains(combo);
                if (rows == grouped.rows.constEnd() && !uncertain)
                    continue;
                bool exact = !uncertain && isPlainInteger(code);
                QList<PendingItem> mine;
                if (exact)
                    for (const PendingItem& item : *rows) {
                        const QString vend = item.vendText.trimmed();
                        if (!isPlainInteger(vend)) {
                            exact = false;
                            break;
                        }
                        if (vend.toLongLong() == code.toLongLong())
                            mine.append(item);
                    }
                if (!exact) {
                    // The server's own match, as the plain walk would select.
                    selectCombination(key, waiter.code, waiter.name, slot);
                    continue;
                }
                if (!mine.isEmpty())
                    addCombination(key, waiter.code, waiter.name, slot, InArrivalOrder(mine));
            }
        }
    }
}

KitchenPass::PendingMap KitchenPass::probe(const QStringList& keys)
{
    PendingMap pending;
    const QStringList distinctKeys = DistinctKeys(keys);
    const QSet<QString> seen(distinctKeys.begin(), distinctKeys.end());

    Query& q = m_ctx.dbs.MesaPalm;
    for (qsizetype from = 0; from < distinctKeys.size(); from += kListBatch) {
        q.setSql(Statements::pendingProbe(distinctKeys.mid(from, kListBatch)));
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            // The server matched mesa and imp; map its values back to the
            // walk's keys and slots, trailing blanks not counting.
            QString mesa = q.fieldAsText(kColMesa);
            while (mesa.endsWith(QLatin1Char(' ')))
                mesa.chop(1);
            const QString imp = q.fieldAsText(kColImp).trimmed();
            QString vend = q.fieldAsText(kColVend).trimmed();
            if (!seen.contains(mesa)) {
                pending.everything = true; // matched by rules the relay cannot mirror
                continue;
            }
            pending.keys.insert(mesa);
            if (!isPlainInteger(vend))
                vend = QStringLiteral("*");
            bool ok = false;
            const int slot = imp.toInt(&ok);
            const bool exactSlot = ok && imp.size() == 1 && slot >= kFirstSlot && slot <= kLastSlot;
            for (int s = kFirstSlot; s <= kLastSlot; ++s)
                if (!exactSlot || s == slot)
                    pending.waiterCodes[comboKey(mesa, s)].append(vend);
        }
        q.close();
    }
    return pending;
}

bool KitchenPass::keeps(const PendingMap& pending, const QString& key, int slot, const QString& waiterCode)
{
    if (pending.everything)
        return true;
    const auto it = pending.waiterCodes.constFind(comboKey(key, slot));
    if (it == pending.waiterCodes.constEnd())
        return false;
    const QString code = waiterCode.trimmed();
    for (const QString& vend : *it) {
        if (vend == QLatin1String("*") || !isPlainInteger(code))
            return true;
        if (vend.toLongLong() == code.toLongLong())
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Claim: tickets built, suite ids drawn, all recorded before anything leaves.

// Where the printer slots' table sends a slot's ticket, as the boxes and port
// path fields read now. A slot without sends (slot 0, or one the table does
// not know) has one send to "Nao Imprimir", done from the start: its items go
// into the suite and nothing is printed.
QList<RelayJournal::Send> KitchenPass::sendsOf(int slot) const
{
    const int count = PrinterSlots::isSlot(slot) ? PrinterSlots::sendCount(PrinterSlots::kSlots[slot]) : 0;
    if (count == 0)
        return { RelayJournal::Send { DestinationWords::kNone, QString(), true } };
    QList<RelayJournal::Send> sends;
    for (int i = 0; i < count; ++i) {
        const PrinterSlots::Send& send = PrinterSlots::kSlots[slot].sends[i];
        sends.append(RelayJournal::Send {
            m_ctx.settings.destinationText(send.box), m_ctx.settings.portPath(send.portOf) });
    }
    return sends;
}

void KitchenPass::claim()
{
    if (m_found.isEmpty())
        return;
    int itemCount = 0;
    for (const Combination& c : m_found)
        itemCount += static_cast<int>(c.items.size());
    // The suite ids of every item of the cycle, consecutive in walk order.
    int nextId = DrawMesaIds(m_ctx.dbs, itemCount);

    // The file is looked up once a cycle (a name in other letter case is
    // searched in the folder), and read again only when it changed.
    const QString printerSettingsFile
        = SettingsFolder::file(QString::fromLatin1(SettingsFolder::kPrinterSettings));
    QList<RelayJournal::Entry> entries;
    for (const Combination& c : m_found) {
        RelayJournal::Entry entry;
        entry.kind = RelayJournal::Kind::Kitchen;
        entry.tableKey = c.tableKey;
        entry.waiterCode = c.waiterCode;
        entry.waiterName = c.waiterName;
        entry.slot = c.slot;
        entry.created = m_ctx.clock.now();
        entry.sends = sendsOf(c.slot);
        for (int i = 0; i < c.items.size(); ++i) {
            RelayJournal::Item item;
            item.position = i;
            item.rowKey = c.items[i].rowKey;
            item.rowVersion = c.items[i].rowVersion;
            item.suiteId = nextId++;
            item.row = c.items[i];
            if (c.items[i].hasId)
                item.queueId = c.items[i].id;
            entry.items.append(item);
        }

        // The font size is read from the printer settings file before every
        // ticket (read again only when it changed); a missing file leaves the
        // lines read last.
        const SettingsNotice notice = [this](const QString& text) { m_ctx.notices.settingsProblem(text); };
        m_ctx.printerSettings.refresh(printerSettingsFile, notice);
        entry.document.font.pointSize = KitchenFontSize(m_ctx.printerSettings, notice);
        // Text typed on the tablets reaches the printer with its control
        // characters blanked: a name cannot open the drawer or cut the paper.
        KitchenTicketInput input;
        input.tableKey = BlankControlCharacters(c.tableKey);
        input.waiterName = BlankControlCharacters(c.waiterName);
        input.establishmentName = m_ctx.establishmentName;
        input.feedLinesText = m_ctx.settings.feedLinesText();
        input.now = entry.created;
        for (const PendingItem& item : c.items)
            input.items.append(TicketItem { item.quant, BlankControlCharacters(item.codigo),
                BlankControlCharacters(item.nomep), BlankControlCharacters(item.texto) });
        entry.document.lines = BuildKitchenTicket(input, m_ctx.regional);
        m_ctx.printBuffer = entry.document;
        entries.append(entry);
    }
    m_journal.claim(entries, m_ctx.pause);
    m_found.clear();
}

// ---------------------------------------------------------------------------
// Transfer

void KitchenPass::copyItems(const QList<RelayJournal::Entry*>& entries)
{
    // Items of entries an earlier cycle or run began may be in the suite
    // already: their drawn ids tell exactly.
    QList<int> uncertain;
    for (const RelayJournal::Entry* entry : entries)
        if (!entry->fresh)
            for (const RelayJournal::Item& item : entry->items)
                if (!item.done && !item.copyKnown)
                    uncertain.append(item.suiteId);
    QSet<int> present;
    Query& q = m_ctx.dbs.Atualiza;
    for (qsizetype from = 0; from < uncertain.size(); from += kListBatch) {
        q.setSql(Statements::suiteItemsWithIds(uncertain.mid(from, kListBatch)));
        q.open();
        for (q.first(); !q.eof(); q.next())
            present.insert(q.fieldAsInteger(QStringLiteral("ID")));
        q.close();
    }

    struct Copy {
        RelayJournal::Entry* entry;
        RelayJournal::Item* item;
    };
    QList<Copy> copies;
    QStringList statements;
    for (RelayJournal::Entry* entry : entries)
        for (RelayJournal::Item& item : entry->items) {
            if (item.done || item.copyKnown)
                continue;
            if (present.contains(item.suiteId)) {
                m_journal.noteCopied(item);
                continue;
            }
            copies.append(Copy { entry, &item });
            statements.append(Statements::copyItem(item.suiteId, item.row.codigo, item.row.valor,
                item.row.quant, item.row.mesa, item.row.texto, item.row.nomep, item.row.vend)
                                  .join(QLatin1Char('\n')));
        }
    if (copies.isEmpty())
        return;

    // One transaction for the cycle's copies, sent in few round trips. A
    // block the suite refuses is undone whole and its copies are tried one by
    // one, so that only the refused item is set aside.
    Transaction suite(m_ctx.dbs.Logon, Transaction::Mode::ReadWrite, 1);
    const Batch batch(statements);
    QList<RelayJournal::Item*> copied;
    QHash<RelayJournal::Entry*, QString> failures;
    int at = 0;
    for (int b = 0; b < batch.blockCount(); ++b) {
        const int count = static_cast<int>(batch.statementsOf(b).size());
        try {
            batch.run(b, q, suite);
            for (int i = at; i < at + count; ++i)
                copied.append(copies[i].item);
        } catch (const DbError& e) {
            if (e.connectionLost())
                throw;
            for (int i = at; i < at + count; ++i) {
                try {
                    q.setSql({ statements[i] });
                    q.execute(suite);
                    copied.append(copies[i].item);
                } catch (const DbError& one) {
                    if (one.connectionLost())
                        throw;
                    if (!failures.contains(copies[i].entry))
                        failures.insert(copies[i].entry,
                            QStringLiteral("O item \"%1\" não pôde ser copiado para o Zelbor: %2")
                                .arg(TrimText(copies[i].item->row.nomep), one.text()));
                }
            }
        }
        at += count;
        m_ctx.yield();
    }
    suite.commit();
    for (RelayJournal::Item* item : copied)
        m_journal.noteCopied(*item);
    for (auto it = failures.begin(); it != failures.end(); ++it)
        m_journal.recordFailure(*it.key(), it.value(), m_ctx.clock.now());
}

void KitchenPass::markItems(const QList<RelayJournal::Entry*>& entries)
{
    struct Mark {
        RelayJournal::Entry* entry;
        RelayJournal::Item* item;
    };
    QList<Mark> marks;
    for (RelayJournal::Entry* entry : entries)
        for (RelayJournal::Item& item : entry->items)
            if (!item.done && item.copyKnown)
                marks.append(Mark { entry, &item });

    // The marks and the journal's record of them (and of the cycle's sends)
    // take effect together. A row another transaction holds is left for the
    // next cycle.
    Transaction tx(m_ctx.dbs.LogonP, Transaction::Mode::ReadWrite, 0);
    QList<Mark> done;
    QHash<RelayJournal::Entry*, QString> failures;
    Query& q = m_ctx.dbs.erro;
    auto markOne = [&](const Mark& m) {
        try {
            // No row changed: the row read is gone from the queue (deleted,
            // or changed and so another order); its copy is in the suite,
            // so the item is done and its place in the queue released.
            MarkItemRow(m_ctx.dbs, m.item->queueRow(), tx);
            done.append(m);
        } catch (const DbError& e) {
            if (e.connectionLost())
                throw;
            if (IsLockConflict(e.code()))
                return;
            if (!failures.contains(m.entry))
                failures.insert(m.entry,
                    QStringLiteral("O item \"%1\" não pôde ser marcado como enviado: %2")
                        .arg(TrimText(m.item->row.nomep), e.text()));
        }
    };
    // Many rows in one statement; when it does not mark exactly one row for
    // each (a row gone, a row locked), it is undone and the rows are marked
    // one by one, each with its own outcome.
    for (qsizetype from = 0; from < marks.size(); from += kMarkBatch) {
        const QList<Mark> part = marks.mid(from, kMarkBatch);
        if (part.size() > 1) {
            QList<Statements::QueueRow> rows;
            for (const Mark& m : part)
                rows.append(m.item->queueRow());
            q.setSql({ QStringLiteral("SAVEPOINT MARKS") });
            q.execute(tx);
            bool whole = false;
            try {
                q.setSql(Statements::markItemsCounted(rows));
                q.open(tx);
                whole = q.fieldAsInteger(QStringLiteral("MARKED")) == part.size();
            } catch (const DbError& e) {
                if (e.connectionLost())
                    throw;
            }
            if (whole) {
                done.append(part);
                continue;
            }
            q.setSql({ QStringLiteral("ROLLBACK TO SAVEPOINT MARKS") });
            q.execute(tx);
        }
        for (const Mark& m : part)
            markOne(m);
        m_ctx.yield();
    }

    // What is recorded assumes the marks commit.
    for (const Mark& m : done)
        m_journal.noteItemDone(*m.item, m.entry->id);
    QStringList statements;
    statements.append(m_journal.pendingWrites(entries));
    try {
        const Batch batch(statements);
        for (int b = 0; b < batch.blockCount(); ++b) {
            batch.run(b, q, tx);
            m_ctx.yield();
        }
        tx.commit();
    } catch (...) {
        // Nothing of it took effect: the rows are still to be marked.
        for (const Mark& m : done)
            m_journal.noteItemNotDone(*m.item, m.entry->id);
        throw;
    }
    for (RelayJournal::Entry* entry : entries) {
        if (failures.contains(entry))
            m_journal.recordFailure(*entry, failures.value(entry), m_ctx.clock.now());
        else if (entry->allSent() && entry->allItemsDone())
            m_journal.recordSuccess(*entry);
    }
    // Finished entries leave the open ones: the pointers end here.
    m_journal.committed(entries);
}
