/*
 * Writes a sample document through each viewer save format and reads every result back with a
 * separate reader to check that the lines survive. Text is read as Windows-1252 bytes, RTF through
 * a small parser here, Excel through a Python script over the workbook XML, and PDF through
 * pdftotext and pdfinfo run by RunProgram. The fixture gives each test a fresh temporary folder.
 * Documents are built from lines joined by CRLF, so the rows match the lines one for one. Further
 * tests cover the format list, page size and breaks, wrapping, empty input, unwritable paths and
 * the viewer font.
 */
#include <cctype>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "text/Windows1252.h"
#include "output/ViewerExport.h"
#include "output/ViewerRender.h"

namespace {

// A kitchen-ticket-like document: leading blanks, accents, blank lines and the
// characters RTF and spreadsheets treat specially.
const QStringList kLines = {
    QStringLiteral("-------------------------------------"),
    QStringLiteral("        RESTAURANTE AÇAÍ"),
    QStringLiteral("Mesa: 000012   Garçom: JOSÉ"),
    QStringLiteral(""),
    QStringLiteral("2 x Crème brûlée"),
    QStringLiteral("  {sem açúcar} \\ obs: 50% off"),
    QStringLiteral("=1+1"),
    QStringLiteral("-------------------------------------"),
};

// A file that cannot be opened reads as empty.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Runs a program and returns its standard output; fails the test when it
// cannot run or ends with an error.
QByteArray RunProgram(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A run that passes 30 seconds, crashes or exits nonzero adds a non-fatal failure and gives
    // empty output, so the caller's comparison fails too.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        ADD_FAILURE() << qPrintable(program) << " failed: " << process.readAllStandardError().constData();
        return QByteArray();
    }
    return process.readAllStandardOutput();
}

// The text of the PDF as poppler lays it out, lines without trailing blanks,
// pages separated by a form feed line.
QStringList PdfText(const QString& path, int firstPage = 0, int lastPage = 0)
{
    // -layout keeps the horizontal placement, so the leading blanks of a line survive.
    QStringList arguments { QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8") };
    // Pages are numbered from 1, and 0 leaves that end of the range open.
    if (firstPage > 0)
        arguments << QStringLiteral("-f") << QString::number(firstPage);
    if (lastPage > 0)
        arguments << QStringLiteral("-l") << QString::number(lastPage);
    // "-" sends the text to standard output.
    arguments << path << QStringLiteral("-");
    QString text = QString::fromUtf8(RunProgram(QStringLiteral("pdftotext"), arguments));
    // Puts each form feed on a line of its own, so that page breaks can be matched as whole lines.
    text.replace(QLatin1Char('\f'), QStringLiteral("\f\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
    }
    // Drops the trailing empty lines and the final page break, so the list ends at the last
    // printed line.
    while (!lines.isEmpty() && (lines.last().isEmpty() || lines.last() == QStringLiteral("\f")))
        lines.removeLast();
    return lines;
}

// The text of column A of the first worksheet, one entry per row up to the
// last row with a cell (empty for a row without one).
QStringList ExcelColumnA(const QString& path)
{
    // Reads the workbook as a zip of XML. Shared and inline strings are joined from their text
    // runs. The script stops with an error on any cell outside column A or any non-text value, so
    // a formula or number fails the test.
    static const char* script = R"(
import json, re, sys, zipfile
import xml.etree.ElementTree as ET
ns = {'m': 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'}
z = zipfile.ZipFile(sys.argv[1])
shared = []
if 'xl/sharedStrings.xml' in z.namelist():
    for si in ET.fromstring(z.read('xl/sharedStrings.xml')).findall('m:si', ns):
        shared.append(''.join(t.text or '' for t in si.iter('{%s}t' % ns['m'])))
sheet = ET.fromstring(z.read('xl/worksheets/sheet1.xml'))
cells = {}
for c in sheet.iter('{%s}c' % ns['m']):
    col, row = re.match(r'([A-Z]+)(\d+)', c.get('r')).groups()
    if col != 'A':
        raise SystemExit('cell outside column A: ' + c.get('r'))
    v = c.find('m:v', ns)
    if c.get('t') == 's':
        cells[int(row)] = shared[int(v.text)]
    elif c.get('t') == 'inlineStr':
        cells[int(row)] = ''.join(t.text or '' for t in c.iter('{%s}t' % ns['m']))
    elif v is not None:
        raise SystemExit('cell not text: ' + c.get('r'))
rows = max(cells) if cells else 0
print(json.dumps([cells.get(r, '') for r in range(1, rows + 1)]))
)";
    // An empty or failed output parses to an empty array, so it gives no values.
    const QByteArray output
        = RunProgram(QStringLiteral("python3"), { QStringLiteral("-c"), QString::fromLatin1(script), path });
    QStringList values;
    for (const QJsonValue& value : QJsonDocument::fromJson(output).array())
        values.append(value.toString());
    return values;
}

// The paragraphs of an RTF file: groups of destinations skipped, \par ends a
// paragraph, \'hh is a Windows-1252 byte, \uN a Unicode character followed by
// one replacement character to skip.
QStringList RtfParagraphs(const QByteArray& rtf)
{
    QString text;
    // Each group starts skipped only if its parent is. "\*" or a destination word marks just the
    // current group, and "}" returns to the parent's state.
    QList<bool> skipStack { false };
    qsizetype i = 0;
    int skipChars = 0;
    auto append = [&](const QString& s) {
        if (skipStack.last())
            return;
        // Only text in a group that is not skipped uses up skipChars.
        if (skipChars > 0) {
            --skipChars;
            return;
        }
        text += s;
    };
    while (i < rtf.size()) {
        const char c = rtf.at(i);
        if (c == '{') {
            skipStack.append(skipStack.last());
            ++i;
        } else if (c == '}') {
            skipStack.removeLast();
            ++i;
        } else if (c == '\r' || c == '\n') {
            ++i;
        } else if (c == '\\') {
            const char next = i + 1 < rtf.size() ? rtf.at(i + 1) : '\0';
            if (next == '\\' || next == '{' || next == '}') {
                append(QString(QLatin1Char(next)));
                i += 2;
            } else if (next == '\'') {
                // The two hex digits after the quote are one code-page byte, so four source bytes
                // are consumed.
                const QByteArray byte = QByteArray::fromHex(rtf.mid(i + 2, 2));
                append(Windows1252::decode(byte));
                i += 4;
            } else if (next == '*') {
                skipStack.last() = true;
                i += 2;
            } else {
                // A control word is its letters, then an optional signed number, then one optional
                // space that belongs to it. For example "\fs20 " gives word fs and number 20, and
                // reading resumes after the space.
                qsizetype j = i + 1;
                while (j < rtf.size() && std::isalpha(uchar(rtf.at(j))))
                    ++j;
                const QByteArray word = rtf.mid(i + 1, j - i - 1);
                qsizetype k = j;
                if (k < rtf.size() && (rtf.at(k) == '-' || std::isdigit(uchar(rtf.at(k))))) {
                    ++k;
                    while (k < rtf.size() && std::isdigit(uchar(rtf.at(k))))
                        ++k;
                }
                // A word without a number gets 0 from the empty text.
                const int number = rtf.mid(j, k - j).toInt();
                if (k < rtf.size() && rtf.at(k) == ' ')
                    ++k;
                if (word == "fonttbl" || word == "colortbl" || word == "stylesheet" || word == "info")
                    skipStack.last() = true;
                else if (word == "par")
                    append(QStringLiteral("\n"));
                else if (word == "tab")
                    append(QStringLiteral("\t"));
                else if (word == "u") {
                    // char16_t keeps the value modulo 65536, so a negative N maps back to a high
                    // unit: -4064 becomes 61472.
                    append(QString(QChar(char16_t(number))));
                    skipChars = 1;
                }
                i = k;
            }
        } else {
            append(QString(QLatin1Char(c)));
            ++i;
        }
    }
    // Empty text gives no paragraphs instead of one empty string.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

// The lines of the PDF text without the page breaks.
QStringList WithoutPageBreaks(QStringList lines)
{
    lines.removeAll(QStringLiteral("\f"));
    return lines;
}

// No break follows the last line, so fromText makes exactly one row per line.
QString DocumentText(const QStringList& lines)
{
    return lines.join(QStringLiteral("\r\n"));
}

class ViewerExportTest : public ::testing::Test {
protected:
    // Stops the test before anything is written when no temporary folder could be made.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString& name) const { return dir.filePath(name); }
    // Removed with its contents when each test's fixture is destroyed.
    QTemporaryDir dir;
};

} // namespace

TEST_F(ViewerExportTest, SaveFormatsOfferPdfFirst)
{
    const QList<ViewerSaveFormatInfo> formats = ViewerSaveFormats();
    ASSERT_EQ(formats.size(), 4);
    EXPECT_EQ(formats[0].format, ViewerSaveFormat::Pdf);
    EXPECT_EQ(formats[1].format, ViewerSaveFormat::Excel);
    EXPECT_EQ(formats[2].format, ViewerSaveFormat::Text);
    EXPECT_EQ(formats[3].format, ViewerSaveFormat::Rtf);
    // Each filter must name its own suffix, e.g. "*.pdf".
    for (const ViewerSaveFormatInfo& info : formats)
        EXPECT_TRUE(info.filter.contains("*." + info.suffix)) << qPrintable(info.filter);
}

TEST_F(ViewerExportTest, TextFileHoldsTheLinesInWindows1252WithCrLf)
{
    const QString file = path("ticket.txt");
    ASSERT_EQ(ExportViewerText(file, kLines), QString());
    QByteArray expected;
    // Every line ends with CRLF, the last line included.
    for (const QString& line : kLines)
        expected += Windows1252::encode(line) + "\r\n";
    EXPECT_EQ(ReadAll(file), expected);
    // The literal is split because a hex escape takes all the hex digits that follow, and the "A"
    // after \xC7 would become part of it.
    EXPECT_TRUE(ReadAll(file).contains("A\xC7"
                                       "A\xCD")); // "AÇAÍ" in the code page

    // Replacing a longer file leaves nothing of it behind.
    ASSERT_EQ(ExportViewerText(file, { QStringLiteral("x") }), QString());
    // The second write truncates, so nothing of the eight-line file is left.
    EXPECT_EQ(ReadAll(file), QByteArray("x\r\n"));
}

TEST_F(ViewerExportTest, RtfHoldsOneParagraphPerLineInAFixedPitchFont)
{
    const QString file = path("ticket.rtf");
    // 10 points appear as \fs20 because RTF font sizes are in half-points.
    ASSERT_EQ(ExportViewerRtf(file, kLines, 10), QString());
    const QByteArray rtf = ReadAll(file);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi"));
    EXPECT_TRUE(rtf.contains("\\fmodern")) << rtf.constData();
    EXPECT_TRUE(rtf.contains("\\fs20")) << rtf.constData();
    EXPECT_TRUE(rtf.contains("A\\'c7A\\'cd")) << rtf.constData();
    // Only ASCII in the file itself.
    for (const char c : rtf)
        EXPECT_LT(uchar(c), 0x80);
    // Braces, the backslash and leading blanks in kLines must all come back unchanged.
    EXPECT_EQ(RtfParagraphs(rtf), kLines);
}

TEST_F(ViewerExportTest, RtfEscapesWhatTheCodePageLacksAsUnicode)
{
    const QStringList lines { QStringLiteral("日本 €"), QStringLiteral("\tfim") };
    const QString file = path("unicode.rtf");
    ASSERT_EQ(ExportViewerRtf(file, lines, 9), QString());
    const QByteArray rtf = ReadAll(file);
    EXPECT_TRUE(rtf.contains("\\u26085?")) << rtf.constData();
    EXPECT_TRUE(rtf.contains("\\'80")) << rtf.constData(); // the euro sign of the code page
    // The leading tab must come back as a tab too.
    EXPECT_EQ(RtfParagraphs(rtf), lines);
}

TEST_F(ViewerExportTest, ExcelHoldsOneRowPerLineInTheFirstColumn)
{
    const QString file = path("ticket.xlsx");
    // "=1+1" must stay a text cell, since the script rejects any cell that is not text.
    ASSERT_EQ(ExportViewerExcel(file, kLines), QString());
    EXPECT_EQ(ExcelColumnA(file), kLines);
    // No file with ".tmp" appended remains beside the workbook.
    EXPECT_FALSE(QFileInfo::exists(file + ".tmp"));

    // Saving again over the file replaces it.
    ASSERT_EQ(ExportViewerExcel(file, { QStringLiteral("só uma") }), QString());
    EXPECT_EQ(ExcelColumnA(file), QStringList { QStringLiteral("só uma") });
}

TEST_F(ViewerExportTest, PdfHoldsTheLinesAsText)
{
    const ViewerDocument document = ViewerDocument::fromText(DocumentText(kLines));
    const QString file = path("ticket.pdf");
    // The page length comes from this document's last index.
    ASSERT_EQ(ExportViewerPdf(file, document, ViewerLayout::forFontSize(9, document.lastIndex())), QString());
    EXPECT_TRUE(ReadAll(file).startsWith("%PDF-"));
    EXPECT_EQ(WithoutPageBreaks(PdfText(file)), kLines);
}

TEST_F(ViewerExportTest, PdfPageHasTheReportSize)
{
    const ViewerDocument document = ViewerDocument::fromText(DocumentText(kLines));
    const QString file = path("size.pdf");
    // 0.4 × 10 × 29 = 116 mm tall.
    ASSERT_EQ(ExportViewerPdf(file, document, ViewerLayout::forFontSize(10, 29)), QString());
    const QString info = QString::fromUtf8(RunProgram(QStringLiteral("pdfinfo"), { file }));
    // 219.87 x 116 mm in points (PDF pages are whole points here).
    const QRegularExpressionMatch match
        = QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts")).match(info);
    ASSERT_TRUE(match.hasMatch()) << qPrintable(info);
    // 1 mm is 72 / 25.4 points, so the page is about 623.3 × 328.8 pt.
    EXPECT_NEAR(match.captured(1).toDouble(), 219.87 / 25.4 * 72, 1.0);
    EXPECT_NEAR(match.captured(2).toDouble(), 116 / 25.4 * 72, 1.0);
}

TEST_F(ViewerExportTest, BandThatNoLongerFitsStartsANewPage)
{
    QStringList lines;
    // Two digits keep every line distinct, e.g. "linha 07".
    for (int i = 0; i < 30; ++i)
        lines.append(QStringLiteral("linha %1").arg(i, 2, 10, QLatin1Char('0')));
    const ViewerDocument document = ViewerDocument::fromText(DocumentText(lines));

    // 406 mm pages hold the 30 bands of 14 pixels on one page.
    const QString tall = path("tall.pdf");
    // With no size the page is 29 × 14 = 406 mm.
    ASSERT_EQ(ExportViewerPdf(tall, document, ViewerLayout::forFontSize(std::nullopt, 29)), QString());
    EXPECT_EQ(PdfText(tall), lines);

    // 104 mm less 6 mm of margins holds 28 bands of 13 pixels (3.44 mm).
    const QString shorter = path("short.pdf");
    // 13 pixels at 96 per inch are 3.44 mm, and (104 − 6) / 3.44 ≈ 28.5, so the 29th band starts
    // page two.
    ASSERT_EQ(ExportViewerPdf(shorter, document, ViewerLayout::forFontSize(9, 29)), QString());
    EXPECT_EQ(PdfText(shorter, 1, 1), lines.mid(0, 28));
    EXPECT_EQ(PdfText(shorter, 2, 2), lines.mid(28));
}

TEST_F(ViewerExportTest, LongLineWrapsAtSpacesWithoutCoveringTheNextRow)
{
    QString wide;
    for (int i = 0; i < 20; ++i)
        wide += QStringLiteral("palav%1 ").arg(i, 2, 10, QLatin1Char('0'));
    // Each word with its space is 8 characters, so 120 characters are 15 words; trimming the last
    // space leaves 119.
    wide = wide.left(120).trimmed(); // 120 characters do not fit 213 mm at 10 points
    const QStringList lines { QStringLiteral("antes"), wide, QStringLiteral("depois") };
    const ViewerDocument document = ViewerDocument::fromText(DocumentText(lines));
    const QString file = path("wide.pdf");
    // A last index of 100 makes the page 400 mm long, so only the width can force a break.
    ASSERT_EQ(ExportViewerPdf(file, document, ViewerLayout::forFontSize(10, 100)), QString());

    const QStringList text = PdfText(file);
    ASSERT_EQ(text.size(), 4) << qPrintable(text.join('|'));
    EXPECT_EQ(text[0], QStringLiteral("antes"));
    // The wrap splits the line at one space, and "depois" still gets a line of its own after both
    // parts.
    EXPECT_EQ(text[1] + QLatin1Char(' ') + text[2], wide);
    EXPECT_EQ(text[3], QStringLiteral("depois"));
}

TEST_F(ViewerExportTest, PrinterAndPdfWriterDrawTheSameDocument)
{
    const ViewerDocument document = ViewerDocument::fromText(DocumentText(kLines));
    const ViewerLayout layout = ViewerLayout::forFontSize(9, document.lastIndex());
    // A printer writing PDF lets the print path be read back with the same tool as the export.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path("printed.pdf"));
    ASSERT_EQ(RenderViewerDocument(&printer, document, layout), QString());
    ASSERT_EQ(ExportViewerPdf(path("written.pdf"), document, layout), QString());
    EXPECT_EQ(PdfText(path("printed.pdf")), PdfText(path("written.pdf")));
    EXPECT_EQ(WithoutPageBreaks(PdfText(path("printed.pdf"))), kLines);
    // Rendering gives the printer a page of the layout's length, within half a millimetre.
    EXPECT_NEAR(printer.pageLayout().fullRect(QPageLayout::Millimeter).height(), layout.pageLengthMm, 0.5);
}

TEST_F(ViewerExportTest, EmptyDocumentGivesOneEmptyPage)
{
    const ViewerDocument document = ViewerDocument::fromText(QString());
    const QString file = path("empty.pdf");
    // No lines and no size give the minimum page of margins plus one band, and one page is still
    // written.
    ASSERT_EQ(ExportViewerPdf(file, document, ViewerLayout::forFontSize(std::nullopt, 0)), QString());
    EXPECT_TRUE(QString::fromUtf8(RunProgram(QStringLiteral("pdfinfo"), { file }))
                    .contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))));

    // An empty text file has no bytes, not even a line break.
    ASSERT_EQ(ExportViewerText(path("empty.txt"), {}), QString());
    EXPECT_EQ(ReadAll(path("empty.txt")), QByteArray());
    ASSERT_EQ(ExportViewerExcel(path("empty.xlsx"), {}), QString());
    EXPECT_EQ(ExcelColumnA(path("empty.xlsx")), QStringList());
    ASSERT_EQ(ExportViewerRtf(path("empty.rtf"), {}, 9), QString());
    EXPECT_EQ(RtfParagraphs(ReadAll(path("empty.rtf"))), QStringList());
}

TEST_F(ViewerExportTest, DocumentSavesItsRowsInEveryFormat)
{
    // The saved files hold the rows, so a line longer than 120 characters is
    // saved cut as the viewer shows it.
    const QString longLine = QStringLiteral("Crème") + QString(150, QLatin1Char('z'));
    // The final break starts no row, so the document has two rows.
    const ViewerDocument document
        = ViewerDocument::fromText(QStringLiteral("AÇAÍ\r\n") + longLine + QStringLiteral("\r\n"));
    // No size means 9-point text in 14-pixel bands.
    const ViewerLayout layout = ViewerLayout::forFontSize(std::nullopt, document.lastIndex());
    const QStringList rows { QStringLiteral("AÇAÍ"), longLine.left(120) };

    ASSERT_EQ(ExportViewerDocument(ViewerSaveFormat::Text, path("d.txt"), document, layout), QString());
    // Each row, the last one included, ends with CRLF.
    EXPECT_EQ(Windows1252::decode(ReadAll(path("d.txt"))), rows.join("\r\n") + "\r\n");
    ASSERT_EQ(ExportViewerDocument(ViewerSaveFormat::Excel, path("d.xlsx"), document, layout), QString());
    EXPECT_EQ(ExcelColumnA(path("d.xlsx")), rows);
    ASSERT_EQ(ExportViewerDocument(ViewerSaveFormat::Rtf, path("d.rtf"), document, layout), QString());
    EXPECT_EQ(RtfParagraphs(ReadAll(path("d.rtf"))), rows);
    ASSERT_EQ(ExportViewerDocument(ViewerSaveFormat::Pdf, path("d.pdf"), document, layout), QString());
    // The 120 characters are wider than the page at 9 points but hold no
    // space to break at, so the line stays one line running into the margin.
    const QStringList pdf = WithoutPageBreaks(PdfText(path("d.pdf")));
    // Two lines only, because the long row has no space to wrap at.
    ASSERT_EQ(pdf.size(), 2) << qPrintable(pdf.join('|'));
    EXPECT_EQ(pdf[0], rows[0]);
    EXPECT_TRUE(pdf[1].startsWith(QStringLiteral("Crèmezzzz"))) << qPrintable(pdf[1]);
}

TEST_F(ViewerExportTest, UnwritablePathIsReportedAndCreatesNothing)
{
    const QString missingFolder = path("no/such/folder/");
    const ViewerDocument document = ViewerDocument::fromText(DocumentText(kLines));
    const ViewerLayout layout = ViewerLayout::forFontSize(9, document.lastIndex());
    for (const ViewerSaveFormatInfo& info : ViewerSaveFormats()) {
        const QString file = missingFolder + "doc." + info.suffix;
        // Every format must return an error naming the file and leave nothing at that path.
        const QString error = ExportViewerDocument(info.format, file, document, layout);
        EXPECT_FALSE(error.isEmpty()) << qPrintable(info.suffix);
        EXPECT_TRUE(error.contains(file)) << qPrintable(error);
        EXPECT_FALSE(QFileInfo::exists(file)) << qPrintable(info.suffix);
    }
}

TEST_F(ViewerExportTest, ViewerFontIsFixedPitch)
{
    const QFont font = ViewerFont(9);
    EXPECT_EQ(font.pointSize(), 9);
    const QFontInfo info(font);
    EXPECT_TRUE(info.fixedPitch()) << qPrintable(info.family());
    // In a fixed-pitch font, narrow and wide letters advance the same distance.
    EXPECT_EQ(QFontMetricsF(font).horizontalAdvance(QStringLiteral("iiii")),
        QFontMetricsF(font).horizontalAdvance(QStringLiteral("MMMM")));
    // Sizes of zero or less still give a usable font.
    EXPECT_EQ(ViewerFont(0).pointSize(), 1);
}
