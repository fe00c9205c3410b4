/*
 * Sends a relay delivery out through the program's output channels: as a printer job, as text
 * written to a port path, or as a document shown in the viewer. Only PrinterSink follows its jobs
 * after sending. It tells the notices of each accepted job, hands a kitchen ticket's own send to
 * the fallback watch, and answers delivered() by asking the print system for the entry's job
 * title.
 */
#include "relay/OutputSinks.h"

#include "output/OutputChannels.h"
#include "output/Destination.h"
#include "relay/Clock.h"
#include "relay/FallbackWatch.h"
#include "relay/ItemText.h"
#include "relay/RelayContext.h"
#include "relay/RelayNotices.h"

void PrinterSink::send(const Delivery& d)
{
    const PrintedJob printed = m_outputs.printJob(
        d.destination.text, d.entry.document.font, d.entry.preamble, d.lines, d.entry.jobTitle(d.send));
    SentJob job;
    job.title = d.entry.jobTitle(d.send);
    job.queue = printed.queue;
    job.jobId = printed.jobId;
    job.printerAsked = d.destination.text;
    job.defaultPrinter = printed.defaultPrinter;
    job.tableKey = d.entry.tableKey;
    job.waiter = d.entry.waiterName;
    job.slot = d.entry.kind == RelayJournal::Kind::Bill ? -1 : d.entry.slot;
    for (const RelayJournal::Item& item : d.entry.items)
        job.items.append(ItemText(item.row, m_regional));
    job.sent = QDateTime::currentDateTime(); // followed from the moment it went out
    m_notices.jobSent(job);
    // A fallback send has no fallback of its own.
    if (m_watch && d.entry.kind == RelayJournal::Kind::Kitchen && d.send != d.entry.fallback.send
        && !m_ctx->fallbacks.printer(d.entry.slot).isEmpty()) {
        // The watch is stamped with the relay clock's now, while job.sent keeps the wall time.
        m_watch->add(WatchedPrint { d.entry.id, d.send, d.entry.slot, d.destination.text, printed.jobId,
            job.title, d.entry.created, m_ctx->clock.now() });
    }
}

// Only this constructor sets m_ctx and m_watch, so only a sink built this way watches kitchen
// jobs; the three-argument one leaves m_watch null and send() skips the watch.
PrinterSink::PrinterSink(RelayContext& ctx, FallbackWatch& watch)
    : m_outputs(ctx.outputs)
    , m_notices(ctx.notices)
    , m_regional(ctx.regional)
    , m_ctx(&ctx)
    , m_watch(&watch)
{
}

bool PrinterSink::delivered(const Delivery& d)
{
    return m_outputs.jobAccepted(d.destination.text, d.entry.jobTitle(d.send), d.entry.created);
}

void PortSink::send(const Delivery& d)
{
    m_outputs.printToPort(d.portPath, d.lines);
}

void ViewerSink::send(const Delivery& d)
{
    m_outputs.showInViewer(d.lines.join(QStringLiteral("\r\n")));
}
