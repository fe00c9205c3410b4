/*
 * Shows the report in a maximized print-preview window and carries out its toolbar commands. The
 * preview widget draws pages by calling RenderViewerDocument on the dialog's own high-resolution
 * printer whenever it needs them, and each previewChanged signal refreshes the page counter.
 * Printing builds a fresh printer with the same page layout, lets the user set it up, and then
 * goes through printOn, which either sends the document's lines to a text queue or renders pages.
 * Saving asks for a name and filter, settles the format, and hands the path to
 * ExportViewerDocument. Failures come back as text and are shown in a warning box.
 */
#include "app/PreviewDialog.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include "output/ViewerRender.h"
#include "output/print/PrinterChannel.h"

// The window flags make the dialog a top-level window with minimize and maximize buttons even
// though it has a parent. The document and layout are kept as value members, so the preview
// redraws from the dialog's own copies.
PreviewDialog::PreviewDialog(const ViewerDocument& document, const ViewerLayout& layout, QWidget* parent)
    : QDialog(parent,
        Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
            | Qt::WindowCloseButtonHint)
    , m_document(document)
    , m_layout(layout)
    , m_previewPrinter(QPrinter::HighResolution)
{
    setWindowTitle(QStringLiteral("Visualização de impressão"));

    // The page layout is set before the widget is built on this printer, so the very first paint
    // already uses the report's page size.
    m_previewPrinter.setPageLayout(ViewerPageLayout(m_layout));
    m_preview = new QPrintPreviewWidget(&m_previewPrinter, this);
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this,
        [this](QPrinter* printer) { RenderViewerDocument(printer, m_document, m_layout); });
    connect(m_preview, &QPrintPreviewWidget::previewChanged, this, &PreviewDialog::updatePageLabel);
    m_preview->setViewMode(QPrintPreviewWidget::SinglePageView);
    // CustomZoom at factor 1.0 shows pages at real size; Qt's default fit-to-width mode would
    // scale them to the window instead.
    m_preview->setZoomMode(QPrintPreviewWidget::CustomZoom);
    m_preview->setZoomFactor(1.0);

    auto* toolBar = new QToolBar(this);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QStyle* st = style();

    m_print = toolBar->addAction(st->standardIcon(QStyle::SP_FileIcon), QStringLiteral("Imprimir"));
    m_print->setShortcut(QKeySequence::Print);
    connect(m_print, &QAction::triggered, this, &PreviewDialog::printDocument);
    m_save = toolBar->addAction(st->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("Salvar"));
    m_save->setShortcut(QKeySequence::Save);
    connect(m_save, &QAction::triggered, this, &PreviewDialog::saveDocument);
    toolBar->addSeparator();

    QAction* first = toolBar->addAction(st->standardIcon(QStyle::SP_MediaSkipBackward), QString());
    first->setToolTip(QStringLiteral("Primeira página"));
    // The preview numbers pages from 1, so the first page is 1 and the last is pageCount();
    // previous and next step by one from currentPage().
    connect(first, &QAction::triggered, this, [this] { m_preview->setCurrentPage(1); });
    QAction* previous = toolBar->addAction(st->standardIcon(QStyle::SP_MediaSeekBackward), QString());
    previous->setToolTip(QStringLiteral("Página anterior"));
    connect(previous, &QAction::triggered, this,
        [this] { m_preview->setCurrentPage(m_preview->currentPage() - 1); });
    // The label sits between the previous and next buttons. Its text is set only by
    // updatePageLabel, so it stays empty until the preview first reports a change.
    m_pageLabel = new QLabel(this);
    m_pageLabel->setContentsMargins(6, 0, 6, 0);
    toolBar->addWidget(m_pageLabel);
    QAction* next = toolBar->addAction(st->standardIcon(QStyle::SP_MediaSeekForward), QString());
    next->setToolTip(QStringLiteral("Próxima página"));
    connect(
        next, &QAction::triggered, this, [this] { m_preview->setCurrentPage(m_preview->currentPage() + 1); });
    QAction* last = toolBar->addAction(st->standardIcon(QStyle::SP_MediaSkipForward), QString());
    last->setToolTip(QStringLiteral("Última página"));
    connect(last, &QAction::triggered, this, [this] { m_preview->setCurrentPage(m_preview->pageCount()); });
    toolBar->addSeparator();

    QAction* zoomIn = toolBar->addAction(QStringLiteral("Ampliar"));
    zoomIn->setShortcut(QKeySequence::ZoomIn);
    connect(zoomIn, &QAction::triggered, m_preview, [this] { m_preview->zoomIn(); });
    QAction* zoomOut = toolBar->addAction(QStringLiteral("Reduzir"));
    zoomOut->setShortcut(QKeySequence::ZoomOut);
    connect(zoomOut, &QAction::triggered, m_preview, [this] { m_preview->zoomOut(); });
    QAction* actualSize = toolBar->addAction(QStringLiteral("100%"));
    // Switches back to the same real-size view the constructor set up, whatever zooming happened
    // since.
    connect(actualSize, &QAction::triggered, m_preview, [this] {
        m_preview->setZoomMode(QPrintPreviewWidget::CustomZoom);
        m_preview->setZoomFactor(1.0);
    });
    toolBar->addSeparator();

    m_close = toolBar->addAction(st->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Fechar"));
    connect(m_close, &QAction::triggered, this, &QDialog::close);

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(toolBar);
    box->addWidget(m_preview, 1);

    // This is the size the window returns to when it is un-maximized.
    resize(1024, 768);
    setWindowState(Qt::WindowMaximized);
}

int PreviewDialog::pageCount() const
{
    return m_preview->pageCount();
}

void PreviewDialog::updatePageLabel()
{
    // For example, the second of five pages reads "Página 2 de 5".
    m_pageLabel->setText(
        QStringLiteral("Página %1 de %2").arg(m_preview->currentPage()).arg(m_preview->pageCount()));
}

QString PreviewDialog::saveTo(const QString& path, ViewerSaveFormat format) const
{
    return ExportViewerDocument(format, path, m_document, m_layout);
}

void PreviewDialog::printDocument()
{
    // Each job gets a new printer rather than m_previewPrinter, so whatever is chosen in the print
    // dialog never changes the preview. The copy count starts at 1 every time.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(ViewerPageLayout(m_layout));
    printer.setCopyCount(1);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Imprimir"));
    // A cancelled dialog prints nothing and shows no message.
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString error = printOn(printer);
    if (!error.isEmpty())
        QMessageBox::warning(this, QStringLiteral("Imprimir"), error);
}

QString PreviewDialog::printOn(QPrinter& printer) const
{
    const QString queue = printer.printerName();
    // Only a native queue with no output file and a non-empty printer name is asked for its job
    // form. Printing to PDF or to a file always renders pages.
    if (printer.outputFormat() == QPrinter::NativeFormat && printer.outputFileName().isEmpty()
        && !queue.isEmpty()) {
        try {
            const PrinterChannel::JobForm form = PrinterChannel::jobFormOf(queue);
            // The Pages form falls through to rendering. Any other form sends the lines with the
            // dialog's copy count and renders nothing.
            if (form != PrinterChannel::JobForm::Pages) {
                PrinterChannel::printText(queue, form, m_document.lines(), printer.copyCount());
                return {};
            }
        } catch (const OutputError& e) {
            // An OutputError from looking up the form or from sending the text becomes the
            // returned message, and no rendering is attempted afterwards.
            return QString::fromUtf8(e.what());
        }
    }
    return RenderViewerDocument(&printer, m_document, m_layout);
}

void PreviewDialog::saveDocument()
{
    const QList<ViewerSaveFormatInfo> formats = ViewerSaveFormats();
    QStringList filters;
    for (const ViewerSaveFormatInfo& info : formats)
        filters.append(info.filter);
    // The filters keep ViewerSaveFormats' order, and the first one is preselected.
    QString selected = filters.first();
    QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Salvar como"), QString(), filters.join(QStringLiteral(";;")), &selected);
    if (path.isEmpty())
        return;

    // A name ending in one of the formats' extensions picks that format; any
    // other name gets the extension of the chosen filter.
    const QString suffix = QFileInfo(path).suffix().toLower();
    const ViewerSaveFormatInfo* chosen = nullptr;
    // The suffix was lowercased, so "Relatorio.PDF" matches a format whose suffix is "pdf". If
    // several formats share a suffix, the last one wins.
    for (const ViewerSaveFormatInfo& info : formats) {
        if (info.suffix == suffix)
            chosen = &info;
    }
    // For example, "relatorio" saved with the text filter becomes "relatorio." followed by that
    // format's suffix, and "relatorio.v2" becomes "relatorio.v2." plus the suffix. If no filter
    // equals the selected one, the first format is used.
    if (!chosen) {
        chosen = &formats.first();
        for (const ViewerSaveFormatInfo& info : formats) {
            if (info.filter == selected)
                chosen = &info;
        }
        path += QLatin1Char('.') + chosen->suffix;
    }
    const QString error = saveTo(path, chosen->format);
    if (!error.isEmpty())
        QMessageBox::warning(this, QStringLiteral("Salvar"), error);
}
