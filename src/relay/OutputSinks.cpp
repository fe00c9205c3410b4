#include "relay/OutputSinks.h"

#include "output/OutputChannels.h"
#include "relay/ItemText.h"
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
