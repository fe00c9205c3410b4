#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "output/ViewerDocument.h"

// The formats the viewer's preview saves to, in the order it offers them.
enum class ViewerSaveFormat { Pdf, Excel, Text, Rtf };

struct ViewerSaveFormatInfo {
    ViewerSaveFormat format;
    QString filter; // file dialog filter, e.g. "Arquivo PDF (*.pdf)"
    QString suffix; // without the dot
};

// PDF first, then Excel, plain text and RTF.
QList<ViewerSaveFormatInfo> ViewerSaveFormats();

// Every export writes exactly the given lines, creating or replacing the file,
// and returns an empty text on success, else the reason of the failure (the
// file is then left as it was).

// Plain text: Windows-1252, every line ended by CR LF.
QString ExportViewerText(const QString& path, const QStringList& lines);

// RTF: one paragraph per line in a fixed-pitch font of the given point size;
// characters outside ASCII written as code-page escapes (\'e7), characters
// outside the code page as Unicode escapes (\uN?).
QString ExportViewerRtf(const QString& path, const QStringList& lines, int pointSize);

// Excel workbook (.xlsx): one worksheet, one row per line, the line in the
// first column as text.
QString ExportViewerExcel(const QString& path, const QStringList& lines);

// Saves the document in the format: the report's pages for PDF, its rows for
// the others.
QString ExportViewerDocument(
    ViewerSaveFormat format, const QString& path, const ViewerDocument& document, const ViewerLayout& layout);
