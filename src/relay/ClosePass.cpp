#include "relay/ClosePass.h"

#include <exception>

#include "config/PrinterSlots.h"
#include "db/Databases.h"
#include "db/DbError.h"
#include "db/Schema.h"
#include "db/Statements.h"
#include "db/Transaction.h"
#include "output/Destination.h"
#include "output/PrintDocument.h"
#include "relay/Clock.h"
#include "relay/ConferenceBill.h"
#include "relay/DestinationSinks.h"
#include "relay/LiveSettings.h"
#include "relay/PendingItem.h"
#include "relay/RelayContext.h"
#include "text/Formatting.h"

namespace {

namespace Q = Schema::Interface::Mesa;
namespace H = Schema::Suite::CabMesa;
namespace S = Schema::Suite::Mesa;
namespace W = Schema::Suite::Vendedor;

QString col(const char* name)
{
    return QString::fromLatin1(name);
}

constexpr int kBillBox = PrinterSlots::kBillBox;

bool isLockConflict(const std::exception& e)
{
    const auto* db = dynamic_cast<const DbError*>(&e);
    return db && IsLockConflict(db->code());
}

} // namespace

void ClosePass::run()
{
    m_journal.load();
    Query& requests = m_ctx.dbs.MesaPalm;
    requests.setSql(Statements::closeRequestsKeyed());
    requests.open();
    QList<Request> waiting;
    for (requests.first(); !requests.eof(); requests.next()) {
        Request r;
        r.rowKey = RowKeyText(requests);
        if (const QVariant version = requests.field(QStringLiteral("ROW_VERSION")); version.isValid())
            r.rowVersion = version.toLongLong();
        if (requests.field(col(Q::kId)).isValid())
            r.id = requests.fieldAsInteger(col(Q::kId));
        r.mesa = requests.fieldAsText(col(Q::kMesaField));
        r.quant = requests.fieldAsText(col(Q::kQuant));
        waiting.append(r);
    }
    requests.close();

    // A bill whose request is no longer in the queue (a request stored later
    // in its place is another one) has nothing left to delete; once sent, it
    // is finished.
    QSet<QString> present;
    QSet<RelayJournal::Entry*> requested;
    for (const Request& r : waiting) {
        present.insert(r.rowKey);
        if (RelayJournal::Entry* entry = m_journal.entryForRequest(r.rowKey, r.rowVersion))
            requested.insert(entry);
    }
    for (RelayJournal::Entry* entry : m_journal.open(RelayJournal::Kind::Bill))
        if (!requested.contains(entry) && entry->allSent()) {
            m_journal.recordRequestDeleted(*entry);
            m_journal.closeIfFinished(*entry);
        }
    for (auto it = m_waiting.begin(); it != m_waiting.end();)
        it = present.contains(it.key()) ? std::next(it) : m_waiting.erase(it);

    for (const Request& r : waiting) {
        m_ctx.yield();
        try {
            handle(r);
        } catch (const std::exception& e) {
            if (MeansConnectionLost(e))
                throw;
            if (isLockConflict(e))
                continue; // held by another transaction: the next cycle tries again
            if (RelayJournal::Entry* entry = m_journal.entryForRequest(r.rowKey, r.rowVersion))
                m_journal.recordFailure(*entry, ErrorText(e), m_ctx.clock.now());
            else
                setAside(r, ErrorText(e));
        }
    }
}

void ClosePass::handle(const Request& request)
{
    const QDateTime now = m_ctx.clock.now();
    if (RelayJournal::Entry* entry = m_journal.entryForRequest(request.rowKey, request.rowVersion)) {
        // The bill was recorded by an earlier cycle or run: it is sent only if
        // it has not gone out, then the request is deleted.
        if (!RelayJournal::due(*entry, now))
            return;
        if (!entry->allSent())
            deliver(*entry);
        if (entry->allSent())
            finish(*entry);
        return;
    }
    if (const auto it = m_waiting.constFind(request.rowKey); it != m_waiting.constEnd() && it->nextTry > now)
        return;
    billRequest(request);
    m_waiting.remove(request.rowKey);
}

void ClosePass::billRequest(const Request& request)
{
    Databases& dbs = m_ctx.dbs;
    const BillSettings settings = m_billSettings.forRequest(request.quant, m_ctx.regional,
        [this](const QString& notice) { m_ctx.notices.settingsProblem(notice); });

    Query& header = dbs.CabMesa;
    header.setSql(Statements::accountHeader(request.mesa));
    header.open();
    Query& items = dbs.MesaItem;
    items.setSql(Statements::accountItems(request.mesa));
    items.open();

    BillInput bill;
    bill.mesa = BlankControlCharacters(request.mesa);
    bill.settings = settings;
    bill.establishmentName = m_ctx.establishmentName;
    bill.now = now();

    // Several header rows for one account: the first one returned counts. No
    // header row: empty texts and zero amounts.
    QString waiterCode;
    header.first();
    if (!header.eof()) {
        waiterCode = header.fieldAsText(col(H::kVendedor));
        bill.header.hora = header.fieldAsText(col(H::kHora));
        bill.header.delivery = header.fieldAsFloat(col(H::kDelivery));
        bill.header.valor = header.fieldAsFloat(col(H::kValor));
    }
    // Text that came from the tablets prints with its control characters
    // blanked.
    for (items.first(); !items.eof(); items.next())
        bill.items.append(BillItem { BlankControlCharacters(items.fieldAsText(col(S::kCodigoField))),
            BlankControlCharacters(items.fieldAsText(col(S::kNomepField))),
            items.fieldAsFloat(col(S::kValorField)), items.fieldAsFloat(col(S::kQuantField)) });
    header.close();
    items.close();

    if (!waiterCode.isEmpty()) {
        Query& waiter = dbs.Atualiza;
        waiter.setSql(Statements::waiterByCode(waiterCode));
        waiter.open();
        waiter.first();
        if (!waiter.eof())
            bill.waiterName = BlankControlCharacters(waiter.fieldAsText(col(W::kNome)));
        waiter.close();
    }

    RelayJournal::Entry entry;
    entry.kind = RelayJournal::Kind::Bill;
    entry.created = bill.now;
    entry.tableKey = request.mesa;
    entry.waiterCode = waiterCode;
    entry.waiterName = bill.waiterName;
    entry.slot = -1;
    // The bill is built in the emptied print buffer, in the size of fonte.INI.
    entry.document.font.pointSize = settings.fontSize;
    entry.document.lines = BuildConferenceBill(bill, m_ctx.regional);
    const QString control = BillControlLine(settings.controlCode);
    if (!control.isEmpty())
        entry.preamble.append(control);
    const QString destination = m_ctx.settings.destinationText(kBillBox);
    const bool printsNothing
        = Destination::parse(destination, Destination::Use::Bill).kind == Destination::Kind::None;
    entry.sends.append(RelayJournal::Send { destination, QString(), printsNothing });
    entry.requestKey = request.rowKey;
    entry.requestVersion = request.rowVersion;
    entry.requestId = request.id;
    m_ctx.printBuffer = entry.document;

    // The header is marked before the bill goes out, so a failing printer
    // does not leave it unmarked. A header another program holds is left for
    // the next cycle rather than waited for.
    {
        Transaction tx(dbs.Logon, Transaction::Mode::ReadWrite, 1);
        header.setSql(Statements::accountStatus(request.mesa));
        header.execute(tx);
        tx.commit();
    }

    QList<RelayJournal::Entry> claimed { entry };
    m_journal.claim(claimed);
    RelayJournal::Entry* recorded = m_journal.entryForRequest(request.rowKey, request.rowVersion);
    if (!recorded)
        return;
    deliver(*recorded);
    m_journal.noteTried(*recorded);
    if (recorded->allSent())
        finish(*recorded);
}

QDateTime ClosePass::now() const
{
    return m_ctx.clock.now();
}

void ClosePass::deliver(RelayJournal::Entry& entry)
{
    // Sent where the bill box points now.
    const QString destination = m_ctx.settings.destinationText(kBillBox);
    const bool printsNothing
        = Destination::parse(destination, Destination::Use::Bill).kind == Destination::Kind::None;
    if (m_sender.send(entry, { RelayJournal::Send { destination, QString(), printsNothing } },
            Destination::Use::Bill)) {
        m_sender.flush();
        m_journal.recordSent(entry, 0);
        m_journal.recordSuccess(entry);
    }
}

void ClosePass::finish(RelayJournal::Entry& entry)
{
    Transaction tx(m_ctx.dbs.LogonP, Transaction::Mode::ReadWrite, 0);
    m_ctx.dbs.erro.setSql(
        Statements::deleteRequestKeyed({ entry.requestId, entry.requestKey, entry.requestVersion }));
    m_ctx.dbs.erro.execute(tx);
    tx.commit();
    // No row deleted: the request left the queue some other way; either way
    // it waits no more.
    m_journal.recordRequestDeleted(entry);
    m_journal.recordSuccess(entry);
    m_journal.closeIfFinished(entry);
}

void ClosePass::setAside(const Request& request, const QString& reason)
{
    Waiting& w = m_waiting[request.rowKey];
    w.mesa = request.mesa;
    w.reason = reason;
    w.failures += 1;
    w.nextTry = m_ctx.clock.now().addSecs(RetryPauseSeconds(w.failures));
}

QList<RelayProblem> ClosePass::problems() const
{
    QList<RelayProblem> out;
    for (auto it = m_waiting.begin(); it != m_waiting.end(); ++it) {
        RelayProblem p;
        p.what = QStringLiteral("conta");
        p.tableKey = it->mesa;
        p.reason = it->reason;
        p.failures = it->failures;
        p.nextTry = it->nextTry;
        out.append(p);
    }
    return out;
}
