#include "relay/KitchenPass.h"

#include "config/LineList.h"
#include "config/SettingsFolder.h"
#include "db/Databases.h"
#include "db/Statements.h"
#include "text/Formatting.h"
#include "output/PrintDocument.h"
#include "relay/Clock.h"
#include "relay/ItemTransfer.h"
#include "relay/KitchenRouting.h"
#include "relay/KitchenTicket.h"
#include "relay/LiveSettings.h"
#include "relay/PendingItem.h"
#include "relay/RelayContext.h"
#include "relay/TableKey.h"

namespace {

const QString kNoPrint = QStringLiteral("Nao Imprimir");

// Identifies a queue row by everything the relay reads of it.
QString itemKey(const PendingItem& item)
{
    return QStringList { QString::number(item.id), item.mesa, item.codigo, item.nomep, item.texto,
        QString::number(item.quant, 'g', 17), QString::number(item.valor, 'g', 17), item.vendText }
        .join(QChar(0x1f));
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

void KitchenPass::run(WalkMode mode)
{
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
        keys.append(TableKey(accounts.fieldAsText(QStringLiteral("mesa")), m_ctx.regional));
    if (keys.isEmpty())
        return;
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
        if (waiters.fieldAsText(QStringLiteral("codigo")).isEmpty())
            continue;
        for (int slot = 0; slot <= 5; ++slot) {
            const QString key
                = pending ? prunedKey : TableKey(account.fieldAsText(QStringLiteral("mesa")), m_ctx.regional);
            const QString code = waiters.fieldAsText(QStringLiteral("codigo"));
            if (pending && !keeps(*pending, key, slot, code))
                continue;
            relayCombination(key, code, slot);
        }
    }
}

void KitchenPass::relayCombination(const QString& key, const QString& waiterCode, int slot)
{
    Databases& dbs = m_ctx.dbs;
    const QString destination = slotDestination(slot);

    Query& select = dbs.MesaPalm;
    select.setSql(Statements::pendingItems(key, slot, waiterCode));
    select.open();
    if (select.rowCount() == 0)
        return;

    RoutedTicket ticket;
    ticket.tableKey = key;
    ticket.slot = slot;
    ticket.items = ReadPendingItems(select);
    ticket.waiterName = dbs.Vendedor.fieldAsText(QStringLiteral("Nome"));

    // The font size is read from the printer settings file before every
    // ticket; a missing file leaves the lines read last.
    m_ctx.printerSettings.load(SettingsFolder::file(QString::fromLatin1(SettingsFolder::kPrinterSettings)));
    m_ctx.printBuffer.font.pointSize = KitchenFontSize(m_ctx.printerSettings);

    KitchenTicketInput input;
    input.tableKey = key;
    input.waiterName = ticket.waiterName;
    input.establishmentName = m_ctx.establishmentName;
    input.feedLinesText = m_ctx.settings.feedLinesText();
    input.now = m_ctx.clock.now();
    for (const PendingItem& item : ticket.items)
        input.items.append(TicketItem { item.quant, item.codigo, item.nomep, item.texto });
    m_ctx.printBuffer.lines = BuildKitchenTicket(input, m_ctx.regional);

    // The items' suite ids are drawn before the sends, so that monitor rows
    // name the rows the transfer writes. An item copied by an earlier cycle
    // that ended before marking it keeps the id it was copied under.
    QStringList keys;
    bool allSent = true;
    for (const PendingItem& item : ticket.items) {
        const QString itemId = itemKey(item);
        keys.append(itemId);
        allSent = allSent && m_sent.contains(itemId);
        ticket.newIds.append(m_copied.contains(itemId) ? m_copied.value(itemId) : DrawMesaId(dbs));
    }

    // A ticket whose items all went out already, in a cycle that then failed
    // to transfer them, is not sent again.
    if (!allSent) {
        if (slot == 5) {
            RouteKitchenTicket(m_ctx, destination, slotPortPath(1), ticket);
            RouteKitchenTicket(m_ctx, m_ctx.settings.destinationText(3), slotPortPath(2), ticket);
        } else {
            RouteKitchenTicket(m_ctx, destination, slotPortPath(slot), ticket);
        }
        for (const QString& itemId : keys)
            m_sent.insert(itemId);
    }

    // Every selected item moves to the suite, whatever the outputs did.
    for (qsizetype i = 0; i < ticket.items.size(); ++i)
        transferItem(ticket.items.at(i), keys.at(i), ticket.newIds.at(i));
}

void KitchenPass::transferItem(const PendingItem& item, const QString& itemId, int newId)
{
    if (!m_copied.contains(itemId)) {
        CopyItem(m_ctx.dbs, item, newId);
        m_copied.insert(itemId, newId);
    }
    MarkItem(m_ctx.dbs, item);
    m_copied.remove(itemId);
    m_sent.remove(itemId);
}

QString KitchenPass::slotDestination(int slot) const
{
    // Slot 0 is never printed; slots 1 to 4 are kitchen boxes 2 to 5; slot 5
    // goes to box 2 first (and box 3 second).
    if (slot == 0)
        return kNoPrint;
    if (slot == 5)
        return m_ctx.settings.destinationText(2);
    return m_ctx.settings.destinationText(slot + 1);
}

QString KitchenPass::slotPortPath(int slot) const
{
    return m_ctx.settings.portPath(slot);
}

KitchenPass::PendingMap KitchenPass::probe(const QStringList& keys)
{
    PendingMap pending;
    QStringList distinctKeys;
    QSet<QString> seen;
    for (const QString& key : keys)
        if (!seen.contains(key)) {
            seen.insert(key);
            distinctKeys.append(key);
        }

    Query& q = m_ctx.dbs.MesaPalm;
    constexpr int kBatch = 1000; // the server accepts at most 1500 values in a list
    for (qsizetype from = 0; from < distinctKeys.size(); from += kBatch) {
        q.setSql(Statements::pendingProbe(distinctKeys.mid(from, kBatch)));
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            // The server matched mesa and imp; map its values back to the
            // walk's keys and slots, trailing blanks not counting.
            QString mesa = q.fieldAsText(QStringLiteral("mesa"));
            while (mesa.endsWith(QLatin1Char(' ')))
                mesa.chop(1);
            const QString imp = q.fieldAsText(QStringLiteral("imp")).trimmed();
            QString vend = q.fieldAsText(QStringLiteral("vend")).trimmed();
            if (!seen.contains(mesa)) {
                pending.everything = true; // matched by rules the relay cannot mirror
                continue;
            }
            pending.keys.insert(mesa);
            if (!isPlainInteger(vend))
                vend = QStringLiteral("*");
            bool ok = false;
            const int slot = imp.toInt(&ok);
            const bool exactSlot = ok && imp.size() == 1 && slot >= 0 && slot <= 5;
            for (int s = 0; s <= 5; ++s)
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
