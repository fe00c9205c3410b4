#pragma once

#include <QFont>
#include <QPageLayout>
#include <QString>

#include "output/ViewerDocument.h"

class QPagedPaintDevice;

// The fixed-pitch font of the viewer: Lucida Console where it is installed,
// else DejaVu Sans Mono or Liberation Mono, else any monospace family.
QFont ViewerFont(int pointSize);

// The page of the viewer's report: custom size of the layout's width and
// length, portrait, the layout's margins on every side.
QPageLayout ViewerPageLayout(const ViewerLayout& layout);

// Draws the document on the device as the viewer's report lays it out: the
// device takes the report's page, and every row is one band of the layout's
// height, its text 3 pixels from the left and 2 from the top. A row wider than
// the page wraps at spaces and its band grows to hold the extra lines; a band
// that no longer fits on the page starts a new one. An empty document gives
// one empty page. The preview, the printer and the PDF export all draw through
// here. Returns an empty text on success, else why nothing could be drawn.
QString RenderViewerDocument(
    QPagedPaintDevice* device, const ViewerDocument& document, const ViewerLayout& layout);

// Writes the document as a PDF file, replacing the file. Returns an empty text
// on success, else the reason of the failure.
QString ExportViewerPdf(const QString& path, const ViewerDocument& document, const ViewerLayout& layout);
