#pragma once

#include <QDateTime>
#include <QFont>
#include <QString>
#include <QStringList>

#include "output/OutputChannels.h"
#include "output/PrintJobFacts.h"

class QPagedPaintDevice;

// Prints one job on the installed printer whose name equals printerName without
// regard to letter case, else on the default printer: the preamble lines first
// (printer control lines of the caller), then the lines.
//
// Each queue gets the document in the form it takes (PrinterChannel::jobFormOf):
// a queue without a driver (a raw queue, as receipt printers usually are) the
// lines as Windows-1252 text, each ended by CR LF, so control characters reach
// the printer as they are; a queue whose driver takes plain text but no PDF
// (CUPS' "Generic Text-Only Printer") the lines as plain text for its text
// filter; any other queue pages drawn in the print font. Throws OutputError
// when there is no printer to use or the job cannot be started or sent. The
// job gets the title given, or a title of its own when none is. Returns the
// queue, the job id and whether the default printer took the job because no
// queue has the name asked for.
PrintedJob PrintToPrinter(const QString& printerName, const PrintFont& font, const QStringList& preamble,
    const QStringList& lines, const QString& title = {});

namespace PrinterChannel {

// The queue a printer name selects among the installed ones: the first whose
// name equals wanted without regard to letter case, else defaultName. Throws
// OutputError when nothing matches and there is no default either.
QString choosePrinter(const QStringList& installed, const QString& wanted, const QString& defaultName);

// The installed queues (as the print system lists them) and the default one,
// which honours the PRINTER and LPDEST environment variables and the user's
// lpoptions; empty when there is none.
QStringList installedPrinters();
QString defaultPrinter();

// choosePrinter over the installed queues and the default.
QString selectPrinter(const QString& printerName);

// The form in which a queue takes a document.
enum class JobForm {
    // The lines as Windows-1252 text, each ended by CR LF, passed to the device
    // as they are: a queue without a driver.
    RawText,
    // The lines as plain text (UTF-8) that the queue's text filter lays out and
    // converts to the printer's code page: a text-only driver.
    FilteredText,
    // Pages drawn in the print font, sent as PDF for the queue's driver.
    Pages,
};

// What the print system reports of a queue.
struct QueueFacts {
    QString makeAndModel; // printer-make-and-model
    QStringList documentFormats; // document-format-supported
};

// The form a queue with these facts takes. A queue without a driver (CUPS
// reports its model as "Local Raw Printer", and it lists every format since it
// converts none) takes raw text; a queue that takes PDF takes pages; one that
// takes plain text but no PDF takes filtered text; anything else pages, which
// such a queue refuses with the print system's own reason.
JobForm jobFormFor(const QueueFacts& facts);

// Asks the print system (IPP Get-Printer-Attributes) for the queue's model and
// document formats. A queue the print system lists but does not answer for
// (one only discovered on the network) gets the model it was listed with and
// no formats. Throws OutputError when the queue does not exist.
QueueFacts queueFacts(const QString& queue);

// jobFormFor of the queue's facts. Throws OutputError as queueFacts.
JobForm jobFormOf(const QString& queue);

// True when the queue has no driver: the print system passes jobs through
// unchanged. Throws OutputError when the queue does not exist.
bool isRawQueue(const QString& queue);

// The character encoding the queue's text filter writes for the printer (the
// PrinterEncoding default of the queue's PPD, "ASCII" unless an administrator
// chose the printer's code page); empty when the queue has no PPD or the PPD
// names none.
QString textEncoding(const QString& queue);

// The lines as a plain-text document for a text filter that writes the given
// encoding: UTF-8, every line ended by LF. The filter refuses a whole job over
// one character the encoding cannot hold, so such a character is replaced by
// its letters without accents where the encoding holds those ("ã" by "a"),
// else by "?". With an empty encoding, or one the system does not know, the
// text is kept as it is.
QByteArray filteredTextDocument(const QStringList& lines, const QString& encoding);

// The font drawn on driver queues: the family when installed, otherwise a
// fixed-pitch family that is, at the point size given.
QFont printFont(const PrintFont& font);

// Draws the lines on the device in the print font, from the top left of the
// paintable area, one printed line per line. A line wider than the page goes on
// on the next printed line, cut at the last character that fits; a new page
// starts when a page is full. Throws OutputError when painting cannot start.
void renderLinesToDevice(QPagedPaintDevice& device, const PrintFont& font, const QStringList& lines);

// Sends the text as one raw job (Windows-1252, every line ended by CR LF) and
// returns the job's id. Throws OutputError.
int printRaw(const QString& queue, const QStringList& lines, int copies = 1, const QString& title = {});

// Sends the text as one job in the text form given and returns the job's id:
// RawText as printRaw, FilteredText as a plain-text job for the queue's text
// filter (filteredTextDocument in the queue's textEncoding). Throws
// OutputError, also for Pages.
int printText(
    const QString& queue, JobForm form, const QStringList& lines, int copies = 1, const QString& title = {});

// Renders the lines as pages for the queue's driver and sends them as one job;
// returns the job's id. Throws OutputError.
int printPages(
    const QString& queue, const PrintFont& font, const QStringList& lines, const QString& title = {});

// How far before `since` a job's creation time may lie and still count for
// jobAccepted: kJobClockSlackSeconds (output/PrintJobFacts.h).
using ::kJobClockSlackSeconds;

// True when the print system holds or held a job that it accepted (waiting,
// printing, stopped with its printer, or printed) with exactly that title, on
// the queue printerName selects now (selectPrinter, as printing selects it),
// created at or after `since` less kJobClockSlackSeconds; with an invalid
// `since`, of any time. A job of that title from `since` on that was left
// without its document (its sender stopped half-way, so it is held) is
// cancelled on whatever queue it is, so that it never prints. Throws
// OutputError when there is no printer to select or the print system cannot
// be asked.
bool jobAccepted(const QString& printerName, const QString& title, const QDateTime& since);

// Cancels a job unless it has printed: the job of that id, or (id 0) the
// latest of that title created at or after `since` less
// kJobClockSlackSeconds on the queue printerName selects now. A job waiting,
// held, stopped or under way is cancelled (Withdrawn); one that was cancelled
// or aborted before is Withdrawn as well, one completed Printed, and one the
// print system refuses to cancel Printed when it completed meanwhile. Unknown
// when the print system knows no such job. Throws OutputError when the print
// system cannot be asked or refuses to cancel a job that has not completed.
// With cancel false nothing is cancelled: a job that has not ended is Waiting.
JobWithdrawal withdrawJob(
    const QString& printerName, int jobId, const QString& title, const QDateTime& since, bool cancel = true);

// Every job the print system holds or held (completed jobs while it keeps
// their history) whose title is one of these. Throws OutputError when the
// print system cannot be asked.
QList<PrintJobFacts> jobsTitled(const QStringList& titles);

// Cancels the job. Throws OutputError when the print system refuses (a job
// that has already printed cannot be cancelled).
void cancelJob(const PrintJobFacts& job);

} // namespace PrinterChannel
