/*
 * Moves kitchen tickets to their slot's fallback printer and tells the notices why. Each cycle
 * reloads the fallback settings and the journal; on the first cycle it also rebuilds the watch
 * from recent done printer sends. It then retries pending withdrawals, diverts tickets whose
 * printer refused the send, and diverts watched prints still unprinted after the configured
 * seconds by cancelling their job. A divert is recorded in the journal before the job is
 * cancelled, and withdraw marks the entry withdrawn and successful so its fallback send becomes
 * due.
 */
#include "relay/FallbackPass.h"

#include <exception>

#include "db/DbError.h"
#include "output/Destination.h"
#include "output/OutputChannels.h"
#include "relay/Clock.h"
#include "relay/ItemText.h"
#include "relay/RelayContext.h"
#include "relay/RelayNotices.h"

namespace {

bool isPrinter(const QString& destination)
{
    // Parsed under kitchen rules, as only kitchen entries are handled here.
    return Destination::parse(destination, Destination::Use::Kitchen).kind == Destination::Kind::Printer;
}

} // namespace

void FallbackPass::run()
{
    try {
        // On success the whole fallback set is replaced; each problem found while reading goes to
        // the notices.
        m_ctx.fallbacks = m_file.read([this](const QString& message) { m_ctx.notices.settingsProblem(message); });
    } catch (const std::exception& e) {
        // Unreadable: the fallbacks read last stay.
        m_ctx.notices.settingsProblem(ErrorText(e));
    }
    // Reloaded before any entry is read, every cycle.
    m_journal.load();
    // The watch is rebuilt once per pass object, after the first journal load.
    if (!m_recovered) {
        m_recovered = true;
        recover();
    }
    const QDateTime now = m_ctx.clock.now();
    // Pending withdrawals are finished before the check for any fallbacks, so they complete even
    // when every fallback has been removed since.
    for (RelayJournal::Entry* entry : m_journal.open(RelayJournal::Kind::Kitchen))
        if (entry->fallback.state == RelayJournal::Fallback::State::Withdrawing && RelayJournal::due(*entry, now))
            withdraw(*entry, 0);
    if (!m_ctx.fallbacks.any())
        return;
    divertRefused();
    divertOverdue();
}

void FallbackPass::recover()
{
    if (!m_ctx.fallbacks.any())
        return;
    const QDateTime now = m_ctx.clock.now();
    // Only done kitchen sends made within the last kRecoverSeconds, to slots that still have a
    // fallback and to a printer destination.
    for (const RelayJournal::DoneSend& d : m_journal.doneKitchenSends(now.addSecs(-kRecoverSeconds))) {
        if (m_ctx.fallbacks.printer(d.slot).isEmpty() || !isPrinter(d.destination))
            continue;
        // A local entry with only the id, kind and journal instance set, built to compute the
        // send's job title.
        RelayJournal::Entry title;
        title.id = d.entryId;
        title.kind = RelayJournal::Kind::Kitchen;
        title.instance = m_journal.instance();
        // When it went out is not recorded: it is given its full time from now.
        m_watch.add(WatchedPrint { d.entryId, d.send, d.slot, d.destination, 0, title.jobTitle(d.send), d.created,
            now });
    }
}

void FallbackPass::divertRefused()
{
    const QDateTime now = m_ctx.clock.now();
    for (RelayJournal::Entry* entry : m_journal.open(RelayJournal::Kind::Kitchen)) {
        // Only entries not already in a fallback and with at least one recorded failure.
        if (entry->fallback.state != RelayJournal::Fallback::State::None || entry->failures == 0)
            continue;
        const QString printer = m_ctx.fallbacks.printer(entry->slot);
        if (printer.isEmpty())
            continue;
        for (int i = 0; i < entry->sends.size(); ++i) {
            const RelayJournal::Send& send = entry->sends[i];
            // Failed, and certain not to have printed: nothing to cancel.
            if (send.done || send.begun || !isPrinter(send.destination))
                continue;
            const QString first = send.destination;
            const qint64 id = entry->id;
            RelayJournal::Entry* diverted = m_journal.divert(id, i, printer, now, false);
            // No diverted entry: this entry is left without a notice.
            if (!diverted)
                break;
            m_journal.recordSuccess(*diverted); // the fallback send is due now
            tell(*diverted, first,
                QStringLiteral("a impressora não aceitou o pedido; vai para a impressora reserva \"%1\"")
                    .arg(printer));
            // At most one send per entry is diverted in a cycle.
            break;
        }
    }
}

void FallbackPass::divertOverdue()
{
    const QDateTime now = m_ctx.clock.now();
    for (const WatchedPrint& w : m_watch.due(now, m_ctx.fallbacks.seconds)) {
        const QString printer = m_ctx.fallbacks.printer(w.slot);
        // The slot lost its fallback printer: the print is no longer watched and nothing is
        // diverted.
        if (printer.isEmpty()) {
            m_watch.remove(w.entryId, w.send);
            continue;
        }
        JobWithdrawal look;
        try {
            look = m_ctx.outputs.withdrawJob(w.destination, w.jobId, w.title, w.since, false);
        } catch (const std::exception& e) {
            if (MeansConnectionLost(e))
                throw;
            // Returns rather than continuing, so every remaining due print also waits for the next
            // cycle.
            return; // the print system does not answer: asked again next cycle
        }
        // Printed within its time: watching stops, no divert.
        if (look == JobWithdrawal::Printed) {
            m_watch.remove(w.entryId, w.send);
            continue;
        }
        // Recorded before the job is cancelled: after a crash in between,
        // the next run cancels it again and sends the fallback once.
        RelayJournal::Entry* entry = m_journal.divert(w.entryId, w.send, printer, now, true);
        m_watch.remove(w.entryId, w.send);
        // The watch entry is dropped even when the divert gives no entry; then no job is
        // cancelled.
        if (entry)
            withdraw(*entry, w.jobId);
        m_ctx.yield();
    }
}

void FallbackPass::withdraw(RelayJournal::Entry& entry, int jobId)
{
    const int of = entry.fallback.of;
    // An out-of-range original send index leaves the entry untouched.
    if (of < 0 || of >= entry.sends.size())
        return;
    const QString first = entry.sends[of].destination;
    const QString printer = m_ctx.fallbacks.printer(entry.slot);
    JobWithdrawal result;
    try {
        result = m_ctx.outputs.withdrawJob(first, jobId, entry.jobTitle(of), entry.created);
    } catch (const std::exception& e) {
        if (MeansConnectionLost(e))
            throw;
        // The cancel failed: recorded as the entry's failure with the print system's reason.
        m_journal.recordFailure(entry,
            QStringLiteral("não foi possível cancelar a impressão para enviar à impressora reserva: %1")
                .arg(ErrorText(e)),
            m_ctx.clock.now());
        return;
    }
    const QString seconds = QString::number(m_ctx.fallbacks.seconds);
    // The job already printed: the notice says so and no fallback send is made.
    if (result == JobWithdrawal::Printed) {
        tell(entry, first,
            QStringLiteral("não imprimiu em %1 s, mas a impressão não pôde ser cancelada (já foi impressa); "
                           "não enviado para a impressora reserva")
                .arg(seconds));
        m_journal.recordKept(entry); // may drop the entry
        return;
    }
    m_journal.recordWithdrawn(entry);
    m_journal.recordSuccess(entry);
    // With no fallback printer set now, the notice names the entry's last send's destination.
    const QString fallback = printer.isEmpty() ? entry.sends.last().destination : printer;
    // Said before the fallback send goes out: that send is the ticket's, with
    // its own notice if it fails.
    const QString withdrawn = result == JobWithdrawal::Withdrawn ? QStringLiteral("impressão cancelada")
                                                                 : QStringLiteral("o trabalho não está mais na fila");
    tell(entry, first,
        QStringLiteral("não imprimiu em %1 s; %2; vai para a impressora reserva \"%3\"")
            .arg(seconds, withdrawn, fallback));
}

void FallbackPass::tell(const RelayJournal::Entry& entry, const QString& destination, const QString& reason)
{
    // Same notice shape as a kitchen send failure in EntrySender, with every item's text.
    OutputFailure notice;
    notice.when = m_ctx.clock.now();
    notice.tableKey = entry.tableKey;
    notice.waiter = entry.waiterName;
    notice.slot = entry.slot;
    notice.destination = destination;
    notice.reason = reason;
    for (const RelayJournal::Item& item : entry.items)
        notice.items.append(ItemText(item.row, m_ctx.regional));
    m_ctx.notices.outputFailed(notice);
}
