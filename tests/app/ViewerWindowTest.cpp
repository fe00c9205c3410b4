/*
 * Tests the viewer window and its print preview. ShowInViewer and TFormVisao::exec block in modal
 * loops, so PreviewDriver works from a 10 ms timer: when the preview first appears it lets the
 * test inspect it and the viewer, then closes it and starts a clock that measures how soon the
 * call returns. ViewerWindowTest points KAVRIN_DIR at a temporary folder, where writeFonte puts
 * the font setting that the viewer's layout follows, and restores the variable afterwards.
 * PreviewPrintTest prints a three-line ticket's preview to prepared test queues and checks the
 * bytes a listener receives or the jobs each queue records.
 */
#include <chrono>
#include <functional>
#include <optional>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/PreviewDialog.h"
#include "app/ViewerWindow.h"
#include "support/RawPrinter.h"
#include "text/Windows1252.h"

namespace {

// Skips hidden windows, so a viewer or preview that has closed but still exists reads as null.
template <typename T> T* VisibleTopLevel()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<T*>(widget); found && found->isVisible())
            return found;
    }
    return nullptr;
}

// Waits (from inside the modal loops) for the preview to be shown, lets the
// test look at it and the viewer behind it, then closes it the way given and
// starts the clock.
class PreviewDriver : public QObject {
public:
    using Inspect = std::function<void(PreviewDialog*, TFormVisao*)>;
    using Close = std::function<void(PreviewDialog*)>;

    // Polling starts here, so the driver must be built before the modal call that shows the
    // preview; keepOpenMs holds the preview open that long after it is first seen.
    PreviewDriver(Inspect inspect, Close close, int keepOpenMs = 0)
        : m_inspect(std::move(inspect))
        , m_close(std::move(close))
        , m_keepOpenMs(keepOpenMs)
    {
        m_poll.setInterval(10);
        connect(&m_poll, &QTimer::timeout, this, &PreviewDriver::poll);
        m_poll.start();
        m_deadline.start();
    }

    bool sawPreview() const { return m_sawPreview; }
    bool viewerVisibleWhileOpen() const { return m_viewerVisibleWhileOpen; }
    const QElapsedTimer& sinceClose() const { return m_sinceClose; }

private:
    void poll()
    {
        // The deadline runs from construction; after 20 seconds, closing the viewer ends the modal
        // loop so the call can return and the test can fail.
        if (m_deadline.elapsed() > 20000) {
            // Never leave a test hanging in a modal loop.
            m_poll.stop();
            ADD_FAILURE() << "the preview did not open";
            if (auto* viewer = VisibleTopLevel<TFormVisao>())
                viewer->close();
            return;
        }
        PreviewDialog* preview = VisibleTopLevel<PreviewDialog>();
        if (!preview)
            return;
        // The inspection runs once, on the first poll that finds the preview; the viewer passed
        // may be null if none is visible.
        if (!m_sawPreview) {
            m_sawPreview = true;
            m_openedAt.start();
            m_inspect(preview, VisibleTopLevel<TFormVisao>());
        }
        if (m_openedAt.elapsed() < m_keepOpenMs)
            return;
        m_poll.stop();
        // Taken just before closing, so it shows whether the viewer was still open for the whole
        // time the preview was held.
        m_viewerVisibleWhileOpen = VisibleTopLevel<TFormVisao>() != nullptr;
        // Started just before closing, so its elapsed time once the modal call returns measures
        // how long the return took.
        m_sinceClose.start();
        m_close(preview);
    }

    Inspect m_inspect;
    Close m_close;
    int m_keepOpenMs;
    QTimer m_poll;
    QElapsedTimer m_deadline;
    QElapsedTimer m_openedAt;
    QElapsedTimer m_sinceClose;
    bool m_sawPreview = false;
    bool m_viewerVisibleWhileOpen = false;
};

class ViewerWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // A null value means the variable was unset, which TearDown tells apart from an empty one
        // to restore it exactly.
        saved = qgetenv("KAVRIN_DIR");
        qputenv("KAVRIN_DIR", QFile::encodeName(dir.path()));
    }
    void TearDown() override
    {
        if (saved.isNull())
            qunsetenv("KAVRIN_DIR");
        else
            qputenv("KAVRIN_DIR", saved);
    }
    // A failed ASSERT here only leaves this helper; the test goes on without the file.
    void writeFonte(const QByteArray& content)
    {
        QFile file(dir.filePath("fonte.INI"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QTemporaryDir dir;
    QByteArray saved;
};

// Lines run from zero and end in CR LF; Ticket(2) gives "0 x AÇAÍ Crème\r\n1 x AÇAÍ Crème\r\n",
// whose accented letters exercise the Windows-1252 encoding.
QString Ticket(int lines)
{
    QStringList text;
    for (int i = 0; i < lines; ++i)
        text.append(QStringLiteral("%1 x AÇAÍ Crème").arg(i));
    return text.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

} // namespace

TEST_F(ViewerWindowTest, ViewerReturnsToItsCallerSoonAfterThePreviewCloses)
{
    struct Case {
        const char* how;
        PreviewDriver::Close close;
    };
    const Case cases[] = {
        { "close box", [](PreviewDialog* preview) { preview->close(); } },
        { "close command", [](PreviewDialog* preview) { preview->closeAction()->trigger(); } },
    };
    // Each case gets its own driver, because a driver stops polling once it has closed a preview.
    for (const Case& c : cases) {
        PreviewDriver driver([](PreviewDialog*, TFormVisao*) {}, c.close);
        ShowInViewer(Ticket(5));
        const qint64 elapsed = driver.sinceClose().elapsed();
        EXPECT_TRUE(driver.sawPreview()) << c.how;
        // The bound is the viewer's 50 ms timer tick plus 100 ms of slack.
        EXPECT_LE(elapsed, 50 + 100) << c.how;
        // The viewer is gone once the call returns.
        EXPECT_EQ(VisibleTopLevel<TFormVisao>(), nullptr) << c.how;
        EXPECT_EQ(VisibleTopLevel<PreviewDialog>(), nullptr) << c.how;
    }
}

TEST_F(ViewerWindowTest, PreviewShowsTheDocumentMaximizedAtActualSize)
{
    writeFonte("9\r\n");
    QString title;
    bool viewerMaximized = false;
    bool previewMaximized = false;
    bool modal = false;
    qreal zoom = 0;
    int pages = 0;
    PreviewDriver driver(
        [&](PreviewDialog* preview, TFormVisao* viewer) {
            ASSERT_NE(viewer, nullptr);
            title = viewer->windowTitle();
            viewerMaximized = viewer->windowState().testFlag(Qt::WindowMaximized);
            previewMaximized = preview->windowState().testFlag(Qt::WindowMaximized);
            modal = QApplication::activeModalWidget() == preview;
            zoom = preview->previewWidget()->zoomFactor();
            pages = preview->pageCount();
        },
        [](PreviewDialog* preview) { preview->close(); });
    ShowInViewer(Ticket(30));

    EXPECT_EQ(title, QStringLiteral("Visualizador Kavrin"));
    EXPECT_TRUE(viewerMaximized);
    EXPECT_TRUE(previewMaximized);
    EXPECT_TRUE(modal);
    EXPECT_DOUBLE_EQ(zoom, 1.0);
    // 104 mm pages hold 28 bands of 13 pixels: the last two rows go on a
    // second page, as they print.
    EXPECT_EQ(pages, 2);
}

TEST_F(ViewerWindowTest, ViewerBuildsRowsAndLayoutFromTextAndFontSettings)
{
    writeFonte("10\r\n");
    TFormVisao viewer;
    const QString longLine = QString(130, QLatin1Char('x'));
    viewer.setText(Ticket(29) + longLine);
    PreviewDriver driver(
        [](PreviewDialog*, TFormVisao*) {}, [](PreviewDialog* preview) { preview->close(); });
    viewer.exec();

    // Twenty-nine ticket lines plus the long line give 30 rows; the long line is cut to 120
    // characters and ids count rows from zero.
    ASSERT_EQ(viewer.document().rowCount(), 30);
    EXPECT_EQ(viewer.document().rows()[0].linha, QStringLiteral("0 x AÇAÍ Crème"));
    EXPECT_EQ(viewer.document().rows()[29].linha, longLine.left(120));
    EXPECT_EQ(viewer.document().rows()[29].id, 29);
    // With font size 10 the band is 14 px and the page 116 mm, against 13 px and 104 mm at size 9
    // in the test above.
    EXPECT_EQ(viewer.layout().fontPointSize, 10);
    EXPECT_EQ(viewer.layout().bandHeightPx, 14);
    EXPECT_DOUBLE_EQ(viewer.layout().pageLengthMm, 116);
}

TEST_F(ViewerWindowTest, TimerTicksDoNotCloseTheViewerWhileThePreviewIsOpen)
{
    PreviewDriver driver(
        [](PreviewDialog*, TFormVisao*) {}, [](PreviewDialog* preview) { preview->close(); }, 300);
    QElapsedTimer total;
    total.start();
    ShowInViewer(Ticket(3));
    EXPECT_TRUE(driver.viewerVisibleWhileOpen());
    // The total includes the 300 ms the preview was held; the close-to-return time stays within
    // 150 ms.
    EXPECT_GE(total.elapsed(), 300);
    EXPECT_LE(driver.sinceClose().elapsed(), 150);
}

TEST_F(ViewerWindowTest, ViewerClosesOnATimerTickOnceThePreviewHasClosed)
{
    TFormVisao viewer;
    EXPECT_EQ(viewer.Timer1->interval(), 50);
    EXPECT_TRUE(viewer.Timer1->isActive());
    viewer.setText(Ticket(2));
    PreviewDriver driver(
        [](PreviewDialog*, TFormVisao*) {}, [](PreviewDialog* preview) { preview->close(); });
    viewer.exec();
    ASSERT_TRUE(driver.sawPreview());

    // Shown again after its preview, the viewer closes on the next tick.
    viewer.show();
    QElapsedTimer clock;
    clock.start();
    // Events are pumped in 5 ms slices because the viewer is now shown without a modal loop of its
    // own.
    while (viewer.isVisible() && clock.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_FALSE(viewer.isVisible());
    // A tick comes every 50 ms; the bound only tells "on a tick" from "not
    // at all", with room for a busy machine.
    EXPECT_LE(clock.elapsed(), 1000);
}

namespace {

using namespace std::chrono_literals;
using namespace testsupport;

// "Imprimir" of the preview, after the print dialog has chosen a printer.
class PreviewPrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The queues come from the setup script; without them no test here can run.
        for (const QString& queue : { kRawQueue, kPdfQueue, kTextQueue }) {
            ASSERT_TRUE(queueExists(queue))
                << queue.toStdString() << " missing: run setup_test_printers (scripts/lib/test-printers.sh)";
        }
        // Clearing the queues first keeps earlier jobs from being counted as this test's.
        resetTestQueues();
        resetQueue(kTextQueue);
    }

    // The jobs the queue got since the job numbered after.
    static std::vector<JobInfo> jobsAfter(const QString& queue, int after)
    {
        std::vector<JobInfo> added;
        // Only ids above the one read before printing are kept, so the result is just the jobs
        // this print added.
        for (const JobInfo& job : jobsOf(queue)) {
            if (job.id > after)
                added.push_back(job);
        }
        return added;
    }

    // Members are built in declaration order: the layout needs the document and the preview needs
    // both, so they must stay in this order.
    const ViewerDocument document = ViewerDocument::fromText(Ticket(3));
    const ViewerLayout layout = ViewerLayout::forFontSize(std::nullopt, document.lastIndex());
    PreviewDialog preview { document, layout };
};

TEST_F(PreviewPrintTest, RawAndTextQueuesGetTheLinesAsText)
{
    // What the relay sends a raw printer for these lines.
    const QByteArray text = Windows1252::encodeLines(document.lines());
    // Checks that the accented letters became single Windows-1252 bytes and that lines end in CR
    // LF.
    ASSERT_TRUE(text.startsWith("0 x A\xC7"
                                "A\xCD Cr\xE8me\r\n"))
        << text.toStdString();
    struct Case {
        QString queue;
        int port;
        int copies;
        // The exact payload the device should receive; two copies arrive as the text twice, one
        // after the other.
        QByteArray bytes;
    } cases[] = {
        { kRawQueue, kRawPort, 1, text },
        { kRawQueue, kRawPort, 2, text + text },
        // The receipt-roll text-only queue writes Windows-1252 with CR LF.
        { kTextQueue, kTextPort, 1, text },
    };
    for (const Case& c : cases) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPrinterName(c.queue);
        ASSERT_EQ(printer.printerName(), c.queue);
        printer.setCopyCount(c.copies);

        // The listener opens before printing so it catches the job; nextJob waits up to 30
        // seconds.
        RawPrinterListener device(c.port);
        ASSERT_TRUE(device.listening());
        const int before = lastJobId(c.queue);
        // An empty string from printOn means the print went through.
        EXPECT_EQ(preview.printOn(printer), QString()) << c.queue.toStdString();
        const std::optional<QByteArray> job = device.nextJob(30s);
        ASSERT_TRUE(job.has_value()) << "nothing reached " << c.queue.toStdString();
        EXPECT_EQ(*job, c.bytes) << c.queue.toStdString() << " copies " << c.copies;
        EXPECT_TRUE(waitForIdleQueue(c.queue, 30s));
        // Even with two copies the queue records a single job.
        EXPECT_EQ(jobsAfter(c.queue, before).size(), 1u) << c.queue.toStdString();
    }
}

TEST_F(PreviewPrintTest, DriverQueuesAndFilesGetTheReportsPages)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(kPdfQueue);
    const int before = lastJobId(kPdfQueue);
    EXPECT_EQ(preview.printOn(printer), QString());
    std::vector<JobInfo> added;
    // Qt's print engine hands the job over as it closes it.
    for (int i = 0; i < 50 && added.empty(); ++i) {
        added = jobsAfter(kPdfQueue, before);
        if (added.empty())
            QThread::msleep(100);
    }
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].format, QStringLiteral("application/pdf"));

    // Printing to a file writes the pages there, whatever queue the dialog
    // showed.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QPrinter toFile(QPrinter::HighResolution);
    toFile.setPrinterName(kRawQueue);
    // With an output file set, nothing reaches the named queue, as the final check confirms.
    toFile.setOutputFileName(dir.filePath(QStringLiteral("ticket.pdf")));
    const int rawBefore = lastJobId(kRawQueue);
    EXPECT_EQ(preview.printOn(toFile), QString());
    QFile file(dir.filePath(QStringLiteral("ticket.pdf")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A PDF file starts with these five bytes.
    EXPECT_TRUE(file.read(5) == "%PDF-");
    EXPECT_TRUE(jobsAfter(kRawQueue, rawBefore).empty());
}

} // namespace
