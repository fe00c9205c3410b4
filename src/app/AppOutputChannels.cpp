#include "app/AppOutputChannels.h"

#include "app/ViewerWindow.h"
#include "output/PortFile.h"
#include "output/print/PrinterChannel.h"

void AppOutputChannels::showInViewer(const QString& text)
{
    ShowInViewer(text);
}

void AppOutputChannels::printToPort(const QString& path, const QStringList& lines)
{
    PrintToPort(path, lines);
}

void AppOutputChannels::printToPrinter(
    const QString& printerName, const PrintFont& font, const QStringList& preamble, const QStringList& lines)
{
    PrintToPrinter(printerName, font, preamble, lines);
}

PrintedJob AppOutputChannels::printJob(const QString& printerName, const PrintFont& font,
    const QStringList& preamble, const QStringList& lines, const QString& jobTitle)
{
    return PrintToPrinter(printerName, font, preamble, lines, jobTitle);
}

bool AppOutputChannels::jobAccepted(const QString& jobTitle)
{
    return PrinterChannel::jobAccepted(jobTitle);
}
