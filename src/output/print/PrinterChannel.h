#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

#include "output/OutputChannels.h"

class QPagedPaintDevice;

// Prints one job on the installed printer whose name equals printerName without
// regard to letter case, else on the default printer: the preamble lines first
// (printer control lines of the caller), then the lines.
//
// A queue without a driver (a raw queue, as receipt printers usually are) gets
// the lines as plain Windows-1252 text, each ended by CR LF, so control
// characters reach the printer as they are. A queue with a driver gets pages
// drawn in the print font. Throws OutputError when there is no printer to use
// or the job cannot be started or sent.
void PrintToPrinter(
    const QString& printerName, const PrintFont& font, const QStringList& preamble, const QStringList& lines);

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

// True when the queue has no driver: the print system passes jobs through
// unchanged. Throws OutputError when the queue does not exist.
bool isRawQueue(const QString& queue);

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
int printRaw(const QString& queue, const QStringList& lines);

// Renders the lines as pages for the queue's driver and sends them as one job;
// returns the job's id. Throws OutputError.
int printPages(const QString& queue, const PrintFont& font, const QStringList& lines);

} // namespace PrinterChannel
