#pragma once

#include <chrono>
#include <stdexcept>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <QList>

#include "output/PrintJobFacts.h"

// The font of the print buffer: Lucida Console (or a fixed-pitch look-alike
// where it is not installed), ANSI character set, point size set per document.
struct PrintFont {
    QString family = QStringLiteral("Lucida Console");
    int pointSize = 7;
};

// A channel that could not deliver a document: printer without a job, a path
// that cannot be opened or written, a viewer that failed.
class OutputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A channel that failed after part of the document may have left: a write
// cut short, a share that refused the file only when it closed. A send that
// ends in this is in doubt rather than failed.
class OutputInDoubt : public OutputError {
public:
    using OutputError::OutputError;
};

// A channel that did not answer within its deadline: a port that takes no
// bytes, a print system that does not reply. What it was doing may have partly
// happened (a job created, part of a file written), so it is in doubt too.
// The work goes on by itself until the system lets it finish.
class OutputTimeout : public OutputInDoubt {
public:
    using OutputInDoubt::OutputInDoubt;
};

// How long a channel waits for a port or the print system before it gives up
// with OutputTimeout.
struct OutputDeadlines {
    // A port path: a local file takes microseconds, a share or device that
    // answers at all a second or two.
    static constexpr std::chrono::milliseconds kPort { 10'000 };
    // The print system: creating a job and sending its document, or listing
    // the jobs, including a driver queue's page rendering.
    static constexpr std::chrono::milliseconds kPrintSystem { 30'000 };

    std::chrono::milliseconds port = kPort;
    std::chrono::milliseconds printSystem = kPrintSystem;
};

// Where a print job went: the queue, the print system's job id (0 when not
// known) and whether the printer asked for does not exist, so that the job
// went to the default printer.
struct PrintedJob {
    QString queue;
    int jobId = 0;
    bool defaultPrinter = false;
};

// What became of a print job the program asked the print system to cancel.
enum class JobWithdrawal {
    // It will not print: cancelled now, or it had ended without printing
    // (cancelled or aborted before).
    Withdrawn,
    // It printed (or the print system would not cancel it because it was
    // finishing): it stays.
    Printed,
    // The print system knows no such job.
    Unknown,
    // It has not printed and is not cancelled (only when asked without
    // cancelling: withdrawJob with cancel false).
    Waiting,
};

// The ways a document leaves the program. The relay sends through this
// interface; the program plugs in the real printer, port file and viewer, the
// tests a recording fake.
class OutputChannels {
public:
    virtual ~OutputChannels() = default;

    // Shows the text (lines joined with CR LF) in the print viewer; returns when
    // the operator has closed it.
    virtual void showInViewer(const QString& text) = 0;

    // Writes the lines to the path as a Windows-1252 text file, each line ended
    // by CR LF, creating or replacing it. Throws OutputError, OutputTimeout when
    // the path takes the bytes too slowly.
    virtual void printToPort(const QString& path, const QStringList& lines) = 0;

    // Prints one job on the installed printer whose name matches printerName
    // without regard to letter case, else on the default printer: first the
    // preamble lines (printer control lines of the caller), then the lines.
    // Throws OutputError when no job can be printed, OutputTimeout when the
    // print system does not answer in time.
    virtual void printToPrinter(const QString& printerName, const PrintFont& font,
        const QStringList& preamble, const QStringList& lines)
        = 0;

    // printToPrinter with a job title unique to the document, by which
    // jobAccepted finds the job again; returns where the job went. Channels
    // without titles print as printToPrinter does.
    virtual PrintedJob printJob(const QString& printerName, const PrintFont& font,
        const QStringList& preamble, const QStringList& lines, const QString& jobTitle)
    {
        (void)jobTitle;
        printToPrinter(printerName, font, preamble, lines);
        return {};
    }

    // True when the print system holds or held a job of that title, created at
    // or after `since`, on the queue printerName selects now (as printJob
    // selects it), that it accepted (waiting, printing, stopped or printed);
    // false when it knows none. The title alone is not enough: after the
    // program's database was put back from a backup, the same titles name
    // earlier jobs in the print system's history. Throws OutputError when the
    // print system cannot be asked, OutputTimeout when it does not answer.
    virtual bool jobAccepted(const QString& printerName, const QString& jobTitle, const QDateTime& since)
    {
        (void)printerName;
        (void)jobTitle;
        (void)since;
        return false;
    }

    // Cancels the print job of that title, created at or after `since`, on
    // the queue printerName selects now (jobId, when not 0, names it
    // directly), unless it has printed. With cancel false it only looks:
    // Printed, Withdrawn (it ended without printing), Unknown, or Waiting.
    // Throws OutputError when the print system cannot be asked,
    // OutputTimeout when it does not answer.
    virtual JobWithdrawal withdrawJob(const QString& printerName, int jobId, const QString& jobTitle,
        const QDateTime& since, bool cancel = true)
    {
        (void)printerName;
        (void)jobId;
        (void)jobTitle;
        (void)since;
        (void)cancel;
        return JobWithdrawal::Unknown;
    }

    // The jobs the print system holds or held with one of these titles, in
    // any state, on any queue. Throws OutputError when the print system
    // cannot be asked, OutputTimeout when it does not answer. Channels
    // without a print system know no job.
    virtual QList<PrintJobFacts> printJobs(const QStringList& jobTitles)
    {
        (void)jobTitles;
        return {};
    }

    // Cancels the job (by its id on its queue) so that it never prints.
    // Throws OutputError when the print system refuses or cannot be asked.
    virtual void cancelPrintJob(const PrintJobFacts& job)
    {
        (void)job;
        throw OutputError("Este canal não cancela trabalhos de impressão.");
    }
};
