#include "app/AppOutputChannels.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSet>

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

// "10 s", "0,5 s".
QString secondsText(std::chrono::milliseconds deadline)
{
    const auto ms = deadline.count();
    if (ms % 1000 == 0)
        return QStringLiteral("%1 s").arg(ms / 1000);
    return QStringLiteral("%1 s").arg(
        QLocale(QLocale::Portuguese, QLocale::Brazil).toString(ms / 1000.0, 'g', 3));
}

// The kinds of work of which one at a time may run, by name: a port path, the
// print system. A name stays taken until its worker has returned, deadline or
// not. Never destroyed: a worker given up on may return while the program
// ends.
class Lanes {
public:
    static Lanes& instance()
    {
        static Lanes* const lanes = new Lanes;
        return *lanes;
    }

    bool claim(const QString& name)
    {
        const std::lock_guard lock(m_mutex);
        if (m_taken.contains(name))
            return false;
        m_taken.insert(name);
        return true;
    }

    void release(const QString& name)
    {
        const std::lock_guard lock(m_mutex);
        m_taken.remove(name);
    }

private:
    std::mutex m_mutex;
    QSet<QString> m_taken;
};

// A lane taken for one piece of work, given back once: when the work returns,
// or when the work is dropped without having run.
class LaneHold {
public:
    explicit LaneHold(QString name)
        : m_name(std::move(name))
    {
    }
    ~LaneHold() { release(); }
    LaneHold(const LaneHold&) = delete;
    LaneHold& operator=(const LaneHold&) = delete;

    void release()
    {
        if (!m_released.exchange(true))
            Lanes::instance().release(m_name);
    }

private:
    QString m_name;
    std::atomic<bool> m_released { false };
};

// Runs work (which owns what it uses) aside in the lane of that name with the
// deadline; refuses at once with busyText while the lane's last work has not
// returned.
template <typename Work>
auto runInLane(const QString& lane, const QString& busyText, std::chrono::milliseconds deadline,
    const QString& timeoutText, Work work)
{
    if (!Lanes::instance().claim(lane))
        throw OutputError(busyText.toStdString());
    auto hold = std::make_shared<LaneHold>(lane);
    return RunAside(
        [hold, work = std::move(work)]() mutable {
            // Given back before the caller can see the result, so that its
            // next call finds the lane free.
            struct GiveBack {
                LaneHold& hold;
                ~GiveBack() { hold.release(); }
            } giveBack { *hold };
            return work();
        },
        deadline, answerWindow, timeoutText.toStdString());
}

const QString kPrintSystemLane = QStringLiteral("print-system");

} // namespace

AppOutputChannels::AppOutputChannels(OutputDeadlines deadlines)
    : m_deadlines(deadlines)
{
}

void AppOutputChannels::showInViewer(const QString& text)
{
    if (m_viewerWatch)
        m_viewerWatch(true);
    struct Closed {
        const std::function<void(bool)>& watch;
        ~Closed()
        {
            if (watch)
                watch(false);
        }
    } closed { m_viewerWatch };
    ShowInViewer(text);
}

namespace {

// Runs work on the port path's lane with the port deadline.
template <typename Work> auto onPort(const QString& path, std::chrono::milliseconds deadline, Work work)
{
    const QString lane = QStringLiteral("port:") + QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return runInLane(lane, QStringLiteral("A porta \"%1\" ainda não terminou a gravação anterior.").arg(path),
        deadline, QStringLiteral("A porta \"%1\" não respondeu em %2.").arg(path, secondsText(deadline)),
        std::move(work));
}

} // namespace

void AppOutputChannels::printToPort(const QString& path, const QStringList& lines)
{
    if (path.isEmpty())
        PrintToPort(path, lines); // refused at once, nothing to wait for
    onPort(path, m_deadlines.port, [path, lines] { PrintToPort(path, lines); });
}

namespace {

template <typename Work> auto askPrintSystem(std::chrono::milliseconds deadline, Work work)
{
    return runInLane(kPrintSystemLane,
        QStringLiteral("O sistema de impressão ainda não terminou o pedido anterior."), deadline,
        QStringLiteral("O sistema de impressão não respondeu em %1.").arg(secondsText(deadline)),
        std::move(work));
}

} // namespace

void AppOutputChannels::printToPrinter(
    const QString& printerName, const PrintFont& font, const QStringList& preamble, const QStringList& lines)
{
    askPrintSystem(m_deadlines.printSystem,
        [printerName, font, preamble, lines] { PrintToPrinter(printerName, font, preamble, lines); });
}

PrintedJob AppOutputChannels::printJob(const QString& printerName, const PrintFont& font,
    const QStringList& preamble, const QStringList& lines, const QString& jobTitle)
{
    return askPrintSystem(m_deadlines.printSystem, [printerName, font, preamble, lines, jobTitle] {
        return PrintToPrinter(printerName, font, preamble, lines, jobTitle);
    });
}

bool AppOutputChannels::jobAccepted(
    const QString& printerName, const QString& jobTitle, const QDateTime& since)
{
    return askPrintSystem(m_deadlines.printSystem,
        [printerName, jobTitle, since] { return PrinterChannel::jobAccepted(printerName, jobTitle, since); });
}

JobWithdrawal AppOutputChannels::withdrawJob(
    const QString& printerName, int jobId, const QString& jobTitle, const QDateTime& since, bool cancel)
{
    return askPrintSystem(m_deadlines.printSystem, [printerName, jobId, jobTitle, since, cancel] {
        return PrinterChannel::withdrawJob(printerName, jobId, jobTitle, since, cancel);
    });
}

QList<PrintJobFacts> AppOutputChannels::printJobs(const QStringList& jobTitles)
{
    return askPrintSystem(
        m_deadlines.printSystem, [jobTitles] { return PrinterChannel::jobsTitled(jobTitles); });
}

void AppOutputChannels::cancelPrintJob(const PrintJobFacts& job)
{
    askPrintSystem(m_deadlines.printSystem, [job] { PrinterChannel::cancelJob(job); });
}
