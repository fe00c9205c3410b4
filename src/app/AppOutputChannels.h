#pragma once

#include <functional>

#include "output/OutputChannels.h"

// The program's real channels: the print viewer window, port files and the
// installed printers.
//
// A port file and every call to the print system (a job, a look for an
// earlier job) run on a thread of their own while the window's event loop
// turns, and are given up after the deadline with OutputTimeout; the thread is
// left to end by itself. Until it has, the same port path (or the print
// system) takes no new work: such a call is refused at once with OutputError,
// so threads stuck on a port that does not answer never pile up.
class AppOutputChannels : public OutputChannels {
public:
    explicit AppOutputChannels(OutputDeadlines deadlines = {});

    // Told true when the print viewer opens and false when it has closed:
    // the relay waits meanwhile, and the window says so.
    void setViewerWatch(std::function<void(bool open)> watch) { m_viewerWatch = std::move(watch); }

    void showInViewer(const QString& text) override;
    void printToPort(const QString& path, const QStringList& lines) override;
    void printToPrinter(const QString& printerName, const PrintFont& font, const QStringList& preamble,
        const QStringList& lines) override;
    PrintedJob printJob(const QString& printerName, const PrintFont& font, const QStringList& preamble,
        const QStringList& lines, const QString& jobTitle) override;
    bool jobAccepted(const QString& printerName, const QString& jobTitle, const QDateTime& since) override;
    JobWithdrawal withdrawJob(const QString& printerName, int jobId, const QString& jobTitle,
        const QDateTime& since, bool cancel = true) override;
    QList<PrintJobFacts> printJobs(const QStringList& jobTitles) override;
    void cancelPrintJob(const PrintJobFacts& job) override;

private:
    OutputDeadlines m_deadlines;
    std::function<void(bool)> m_viewerWatch;
};
