#pragma once

#include <QDialog>
#include <QPrinter>

#include "output/ViewerDocument.h"
#include "output/ViewerExport.h"

class QAction;
class QLabel;
class QPrintPreviewWidget;

// The print preview of the viewer's report: the pages as they print, at their
// real size (zoom 100), with commands to page through them, zoom, print on an
// installed printer, save as PDF, Excel, text or RTF, and close. Opens
// maximized.
class PreviewDialog : public QDialog {
    Q_OBJECT
public:
    PreviewDialog(const ViewerDocument& document, const ViewerLayout& layout, QWidget* parent = nullptr);

    QPrintPreviewWidget* previewWidget() const { return m_preview; }
    int pageCount() const;

    QAction* printAction() const { return m_print; }
    QAction* saveAction() const { return m_save; }
    QAction* closeAction() const { return m_close; }

    // Saves the document in the format; empty text on success, else the reason.
    QString saveTo(const QString& path, ViewerSaveFormat format) const;

    // Prints the document on the printer as set up by the print dialog. A
    // print queue that takes text (a raw queue, a text-only driver) gets the
    // document's lines as one text job, as the relay sends a ticket; any other
    // queue, and a file, gets the report's pages. Empty text on success, else
    // the reason.
    QString printOn(QPrinter& printer) const;

public slots:
    // Asks for a printer and prints the document on it.
    void printDocument();
    // Asks for a file name and format (PDF offered first) and saves the document.
    void saveDocument();

private:
    void updatePageLabel();

    ViewerDocument m_document;
    ViewerLayout m_layout;
    QPrinter m_previewPrinter;
    QPrintPreviewWidget* m_preview = nullptr;
    QLabel* m_pageLabel = nullptr;
    QAction* m_print = nullptr;
    QAction* m_save = nullptr;
    QAction* m_close = nullptr;
};
