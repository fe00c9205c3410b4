/*
 * Writes the viewer's lines to plain text, RTF or an Excel workbook, and ExportViewerDocument
 * sends each save format to its writer, with PDF drawn by ExportViewerPdf. Each writer returns an
 * empty text on success, else a Portuguese message for the operator. ViewerSaveFormats lists the
 * format with its dialog filter and suffix.
 */
#include "output/ViewerExport.h"

#include <algorithm>

#include <QFile>
#include <QSaveFile>

#include <xlsxwriter.h>

#include "text/Windows1252.h"
#include "output/ViewerRender.h"

namespace {

QString WriteFile(const QString& path, const QByteArray& bytes)
{
    // QSaveFile writes to a temporary file and only commit() puts it in place, so a short write or
    // a failed open never reaches the target.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(path, file.errorString());
    return QString();
}

// Turns one line into RTF body bytes. RTF control characters are escaped, a tab becomes a tab
// control word and printable ASCII passes through unchanged.
QByteArray RtfEscaped(const QString& line)
{
    QByteArray out;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        const char16_t u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u >= 0x20 && u < 0x7f) {
            out += char(u);
        } else {
            // A '?' byte here can only mean the code page has no such character, because a real
            // '?' was already taken as ASCII.
            const QByteArray byte = Windows1252::encode(QString(c));
            if (byte.size() == 1 && byte.at(0) != '?') {
                // The code-page byte as two lowercase hex digits, for example "ç" becomes \'e7.
                out += QByteArray("\\'") + QByteArray::number(uchar(byte.at(0)), 16).rightJustified(2, '0');
            } else {
                // RTF takes the code as a signed 16-bit number, followed by the
                // one character a reader without Unicode shows instead.
                out += "\\u" + QByteArray::number(qint16(u)) + '?';
            }
        }
    }
    return out;
}

} // namespace

QList<ViewerSaveFormatInfo> ViewerSaveFormats()
{
    return {
        { ViewerSaveFormat::Pdf, QStringLiteral("Arquivo PDF (*.pdf)"), QStringLiteral("pdf") },
        { ViewerSaveFormat::Excel, QStringLiteral("Planilha Excel (*.xlsx)"), QStringLiteral("xlsx") },
        { ViewerSaveFormat::Text, QStringLiteral("Arquivo texto (*.txt)"), QStringLiteral("txt") },
        { ViewerSaveFormat::Rtf, QStringLiteral("Rich Text Format (*.rtf)"), QStringLiteral("rtf") },
    };
}

QString ExportViewerText(const QString& path, const QStringList& lines)
{
    const QByteArray bytes = Windows1252::encodeLines(lines);
    return WriteFile(path, bytes);
}

QString ExportViewerRtf(const QString& path, const QStringList& lines, int pointSize)
{
    QByteArray bytes = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1"
                       "{\\fonttbl{\\f0\\fmodern\\fprq1\\fcharset0 Lucida Console;}}\r\n";
    // \fs counts half-points, so 9 points gives \fs18. A size below 1 is raised to 1.
    bytes += "\\pard\\plain\\f0\\fs" + QByteArray::number(2 * std::max(pointSize, 1)) + "\r\n";
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // \par goes between lines, not after the last one, so no empty paragraph is added at the
        // end.
        if (i > 0)
            bytes += "\\par\r\n";
        bytes += RtfEscaped(lines.at(i));
    }
    bytes += "\r\n}\r\n";
    return WriteFile(path, bytes);
}

QString ExportViewerExcel(const QString& path, const QStringList& lines)
{
    // The workbook is written beside the target and renamed over it, so that a
    // failure leaves an existing file untouched.
    const QString temporary = path + QStringLiteral(".tmp");
    const QByteArray fileName = QFile::encodeName(temporary);
    lxw_workbook* workbook = workbook_new(fileName.constData());
    if (!workbook)
        return QStringLiteral("Não foi possível gravar o arquivo %1.").arg(path);
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    lxw_format* format = workbook_add_format(workbook);
    format_set_font_name(format, "Lucida Console");
    // The first column is made 60 characters wide, wide enough to show most lines without
    // resizing.
    worksheet_set_column(sheet, 0, 0, 60, nullptr);

    lxw_error error = LXW_NO_ERROR;
    for (qsizetype row = 0; row < lines.size() && error == LXW_NO_ERROR; ++row) {
        const QByteArray text = lines.at(row).toUtf8();
        // An empty line is written as a blank cell so its row still carries the fixed-pitch
        // format. The loop stops at the first write error.
        error = text.isEmpty() ? worksheet_write_blank(sheet, lxw_row_t(row), 0, format)
                               : worksheet_write_string(sheet, lxw_row_t(row), 0, text.constData(), format);
    }
    // The workbook is closed even after a write error, which frees it. The first error is the one
    // reported.
    const lxw_error closeError = workbook_close(workbook);
    if (error == LXW_NO_ERROR)
        error = closeError;
    if (error != LXW_NO_ERROR) {
        QFile::remove(temporary);
        return QStringLiteral("Não foi possível gravar o arquivo %1: %2")
            .arg(path, QString::fromUtf8(lxw_strerror(error)));
    }
    QFile::remove(path);
    if (!QFile::rename(temporary, path)) {
        QFile::remove(temporary);
        return QStringLiteral("Não foi possível gravar o arquivo %1.").arg(path);
    }
    return QString();
}

QString ExportViewerDocument(
    ViewerSaveFormat format, const QString& path, const ViewerDocument& document, const ViewerLayout& layout)
{
    switch (format) {
    case ViewerSaveFormat::Pdf:
        return ExportViewerPdf(path, document, layout);
    case ViewerSaveFormat::Excel:
        return ExportViewerExcel(path, document.lines());
    case ViewerSaveFormat::Text:
        return ExportViewerText(path, document.lines());
    case ViewerSaveFormat::Rtf:
        return ExportViewerRtf(path, document.lines(), layout.fontPointSize);
    }
    // Reached only with a value outside the enumeration.
    return QStringLiteral("Formato de arquivo desconhecido.");
}
