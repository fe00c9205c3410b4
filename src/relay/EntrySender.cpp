/*
 * Sends each unfinished send of a journal entry and records every outcome through the journal. A
 * send that may have happened before is first checked with the sink of its recorded destination;
 * otherwise it is moved to where the settings or the slot's fallback printer point now, given any
 * fallback or possible-repeat heading, and sent through the sink for its destination's kind. Sinks
 * that record each send get a begin record before and a returned record after; others are marked
 * sent afterwards. Failures are recorded per send and once for the entry, and a lost connection
 * passes straight out.
 */
#include "relay/EntrySender.h"

#include <exception>

#include "config/PrinterSlots.h"
#include "db/DbError.h"
#include "output/OutputChannels.h"
#include "config/FallbackSettings.h"
#include "relay/Clock.h"
#include "relay/DestinationSinks.h"
#include "relay/ItemText.h"
#include "relay/LiveSettings.h"
#include "relay/RelayContext.h"
#include "relay/RelayNotices.h"

// Only the OutputInDoubt type counts; any other exception is taken as a failure that did not
// partly happen.
bool MayHavePartlyHappened(const std::exception& error)
{
    return dynamic_cast<const OutputInDoubt*>(&error) != nullptr;
}

// A printer is still named when some box's destination parses to a printer of the same text,
// ignoring case, or some fallback slot names it; a port only when a slot with a port field holds
// exactly that path; any other kind always counts as named.
bool EntrySender::namedNow(const Destination& destination, const QString& portPath, Destination::Use use) const
{
    switch (destination.kind) {
    case Destination::Kind::Printer:
        for (int box = 1; box <= PrinterSlots::kBoxCount; ++box) {
            const Destination d = Destination::parse(m_ctx.settings.destinationText(box), use);
            if (d.kind == Destination::Kind::Printer && d.text.compare(destination.text, Qt::CaseInsensitive) == 0)
                return true;
        }
        for (int slot = FallbackSettings::kFirstSlot; slot <= FallbackSettings::kLastSlot; ++slot) {
            const QString fallback = m_ctx.fallbacks.printer(slot);
            if (!fallback.isEmpty() && fallback.compare(destination.text, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    case Destination::Kind::Port:
        for (int slot = PrinterSlots::kFirstSlot; slot <= PrinterSlots::kLastSlot; ++slot)
            if (PrinterSlots::hasPortField(slot) && !portPath.isEmpty()
                && m_ctx.settings.portPath(slot) == portPath)
                return true;
        return false;
    default:
        return true;
    }
}

bool EntrySender::send(RelayJournal::Entry& entry, const QList<RelayJournal::Send>& now, Destination::Use use)
{
    QString failure;
    for (int i = 0; i < entry.sends.size(); ++i) {
        if (entry.sends[i].done)
            continue;
        RelayJournal::Send& send = entry.sends[i];
        // Taken before this attempt's own records change the send, so it reflects only an earlier
        // attempt.
        const bool inDoubt = send.begun;
        try {
            // A send that may have happened before is asked about where it
            // went then, when the settings still name that place: for a
            // destination whose sends are recorded one by one, only the send
            // under way at a crash; for the others (the kitchen monitor), any
            // send of an entry an earlier cycle or run began.
            const Delivery earlier { entry, i, Destination::parse(send.destination, use), send.portPath,
                entry.document.lines };
            DestinationSink& before = m_sinks.forKind(earlier.destination.kind);
            // For example, a fresh entry's send to a printer that was never begun is not asked; a
            // monitor send of an entry that is not fresh is asked.
            const bool ask = inDoubt || (!entry.fresh && !before.recordsEachSend());
            // namedNow comes first, so a destination gone from the settings is never asked and the
            // send goes to the current place instead.
            if (ask && namedNow(earlier.destination, send.portPath, use) && before.delivered(earlier)) {
                m_journal.noteSent(entry, i);
                continue;
            }
            // Where the settings point now: an operator who moved a slot to
            // another printer sends what was set aside there.
            const bool fallback = i == entry.fallback.send;
            // The fallback send keeps its destination here, and a send beyond the end of now keeps
            // the one it had.
            if (i < now.size() && !fallback
                && (send.destination != now[i].destination || send.portPath != now[i].portPath)) {
                send.destination = now[i].destination;
                send.portPath = now[i].portPath;
                send.asRecorded = false;
            }
            // A fallback send goes to the slot's fallback printer now, or
            // where it was diverted to when the slot no longer has one.
            if (fallback) {
                const QString printer = m_ctx.fallbacks.printer(entry.slot);
                if (!printer.isEmpty() && printer != send.destination) {
                    send.destination = printer;
                    send.asRecorded = false;
                }
            }
            Delivery delivery { entry, i, Destination::parse(send.destination, use), send.portPath,
                entry.document.lines };
            // The fallback line is prepended first and the possible-repeat line above it, so a
            // repeated fallback send starts with the repeat line.
            if (fallback && entry.fallback.of >= 0 && entry.fallback.of < entry.sends.size())
                delivery.lines.prepend(RelayJournal::fallbackLine(entry.sends[entry.fallback.of].destination));
            if (inDoubt)
                delivery.lines.prepend(RelayJournal::possibleRepeatLine());
            DestinationSink& sink = m_sinks.forKind(delivery.destination.kind);
            // Checked before any begin record, so an overlong path never leaves a send marked
            // begun.
            if (delivery.destination.kind == Destination::Kind::Port && send.portPath.size() > kMaxPortPath) {
                const QString reason
                    = QStringLiteral("O caminho da porta tem mais de %1 caracteres; corrija-o nas configurações.")
                          .arg(kMaxPortPath);
                m_ctx.notices.settingsProblem(reason);
                throw OutputError(reason.toStdString());
            }
            // A crash between beginSend and sendReturned leaves the send begun but not done, which
            // a later run treats as in doubt.
            if (sink.recordsEachSend()) {
                m_journal.beginSend(entry, i);
                sink.send(delivery);
                m_journal.sendReturned(entry, i);
            } else {
                sink.send(delivery);
                m_journal.noteSent(entry, i);
            }
        } catch (const std::exception& e) {
            // Rethrown before anything is recorded; the remaining sends of the entry are not
            // tried.
            if (MeansConnectionLost(e))
                throw;
            // Marked as possibly having happened when it was already in doubt or the error says it
            // may have partly happened.
            m_journal.sendFailed(entry, i, inDoubt || MayHavePartlyHappened(e));
            // Only the first failure's text becomes the entry's.
            if (failure.isEmpty())
                failure = ErrorText(e);
            // Bill failures are recorded in the journal but not reported as output notices.
            if (use == Destination::Use::Kitchen) {
                OutputFailure notice;
                notice.when = m_ctx.clock.now();
                notice.tableKey = entry.tableKey;
                notice.waiter = entry.waiterName;
                notice.slot = entry.slot;
                notice.destination = send.destination;
                notice.reason = ErrorText(e);
                for (const RelayJournal::Item& item : entry.items)
                    notice.items.append(ItemText(item.row, m_ctx.regional));
                m_ctx.notices.outputFailed(notice);
            }
        }
    }
    // Recorded once for the entry after every send has been tried.
    if (!failure.isEmpty()) {
        m_journal.recordFailure(entry, failure, m_ctx.clock.now());
        return false;
    }
    return true;
}

void EntrySender::flush()
{
    m_journal.flushSends();
}
