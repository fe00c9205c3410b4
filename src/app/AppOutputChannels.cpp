#include "app/AppOutputChannels.h"

#include <QCoreApplication>

#include "app/ViewerWindow.h"
#include "output/PortFile.h"
#include "output/print/PrinterChannel.h"
#include "output/print/RunAside.h"

namespace {

// While a job or a port file is on its way, the window goes on answering.
void answerWindow()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

void AppOutputChannels::showInViewer(const QString& text)
{
    ShowInViewer(text);
}

void AppOutputChannels::printToPort(const QString& path, const QStringList& lines)
{
    RunAside([&] { PrintToPort(path, lines); }, answerWindow);
}

void AppOutputChannels::printToPrinter(
    const QString& printerName, const PrintFont& font, const QStringList& preamble, const QStringList& lines)
{
    RunAside([&] { PrintToPrinter(printerName, font, preamble, lines); }, answerWindow);
}

PrintedJob AppOutputChannels::printJob(const QString& printerName, const PrintFont& font,
    const QStringList& preamble, const QStringList& lines, const QString& jobTitle)
{
    return RunAside(
        [&] { return PrintToPrinter(printerName, font, preamble, lines, jobTitle); }, answerWindow);
}

bool AppOutputChannels::jobAccepted(const QString& jobTitle)
{
    return RunAside([&] { return PrinterChannel::jobAccepted(jobTitle); }, answerWindow);
}
