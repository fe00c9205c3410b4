/*
 * Lays out and draws the viewer's rows on any paged device: the page comes from the layout, each
 * row is a band, and long rows wrap at spaces. ExportViewerPdf sends the same drawing to a PDF
 * file.
 */
#include "output/ViewerRender.h"

#include <algorithm>

#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QStringList>

namespace {

// Band text offsets inside a band, in screen pixels.
constexpr double kTextLeftPx = 3.0;
constexpr double kTextTopPx = 2.0;

// Cuts the text into lines no wider than width, breaking only at a space (the
// space itself is dropped). A word wider than the width stays whole.
QStringList WrapAtSpaces(const QString& text, const QFontMetricsF& metrics, qreal width)
{
    QStringList lines;
    QString rest = text;
    // The text is cut from the right at the last space whose prefix still fits. With no such
    // space, it is cut at the first space, so an overlong word stays whole. With no space at all,
    // the rest is kept as one line.
    while (metrics.horizontalAdvance(rest) > width) {
        qsizetype breakAt = -1;
        // Stops at index 1, so a leading space never produces an empty first line.
        for (qsizetype i = rest.size() - 1; i > 0; --i) {
            if (rest.at(i) == QLatin1Char(' ') && metrics.horizontalAdvance(rest.left(i)) <= width) {
                breakAt = i;
                break;
            }
        }
        if (breakAt < 0)
            breakAt = rest.indexOf(QLatin1Char(' '), 1);
        if (breakAt < 0)
            break;
        lines.append(rest.left(breakAt));
        rest = rest.mid(breakAt + 1);
    }
    lines.append(rest);
    return lines;
}

} // namespace

QFont ViewerFont(int pointSize)
{
    QFont font(QStringList { QStringLiteral("Lucida Console"), QStringLiteral("DejaVu Sans Mono"),
        QStringLiteral("Liberation Mono") });
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    // Qt takes only positive point sizes, so the size is never below 1.
    font.setPointSize(std::max(pointSize, 1));
    return font;
}

QPageLayout ViewerPageLayout(const ViewerLayout& layout)
{
    // ExactMatch keeps the custom length, so Qt does not snap it to a nearby standard paper size.
    const QPageSize size(QSizeF(layout.pageWidthMm, layout.pageLengthMm), QPageSize::Millimeter, QString(),
        QPageSize::ExactMatch);
    const QMarginsF margins(layout.marginMm, layout.marginMm, layout.marginMm, layout.marginMm);
    return QPageLayout(size, QPageLayout::Portrait, margins, QPageLayout::Millimeter);
}

QString RenderViewerDocument(
    QPagedPaintDevice* device, const ViewerDocument& document, const ViewerLayout& layout)
{
    device->setPageLayout(ViewerPageLayout(layout));

    QPainter painter;
    if (!painter.begin(device))
        return QStringLiteral("Não foi possível iniciar o documento.");

    const qreal dpiX = device->logicalDpiX();
    const qreal dpiY = device->logicalDpiY();
    // The layout measures in 96-per-inch pixels. At 1200 dpi one pixel is 12.5 device units, so a
    // 13-pixel band is 162.5 units tall.
    const qreal pxX = dpiX / 96.0; // one screen pixel in device units
    const qreal pxY = dpiY / 96.0;
    // The rectangle inside the margins, in device units. y runs from its top.
    const QRectF area = device->pageLayout().paintRectPixels(qRound(dpiY));

    const QFont font = ViewerFont(layout.fontPointSize);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QFontMetricsF metrics(painter.font(), device);

    const qreal textLeft = kTextLeftPx * pxX;
    const qreal textTop = kTextTopPx * pxY;
    const qreal textWidth = area.width() - textLeft;
    const qreal bandHeight = std::max(layout.bandHeightPx, 1) * pxY;
    const qreal lineStep = metrics.lineSpacing();

    qreal y = 0;
    for (const ViewerRow& row : document.rows()) {
        const QStringList lines = WrapAtSpaces(row.linha, metrics, textWidth);
        // Each wrapped line after the first adds one line spacing, so a row wrapped into three
        // lines is the band plus two spacings.
        const qreal height = bandHeight + (lines.size() - 1) * lineStep;
        // The y > 0 test keeps a band taller than a page on the empty page where it starts, rather
        // than opening empty pages one after another.
        if (y > 0 && y + height > area.height()) {
            if (!device->newPage()) {
                painter.end();
                return QStringLiteral("Não foi possível iniciar uma nova página.");
            }
            y = 0;
        }
        // The text is placed by its baseline: the band top, plus the top offset, plus the font's
        // ascent.
        qreal baseline = y + textTop + metrics.ascent();
        for (const QString& line : lines) {
            painter.drawText(QPointF(textLeft, baseline), line);
            baseline += lineStep;
        }
        y += height;
    }
    if (!painter.end())
        return QStringLiteral("Não foi possível concluir o documento.");
    return QString();
}

QString ExportViewerPdf(const QString& path, const ViewerDocument& document, const ViewerLayout& layout)
{
    QString error;
    {
        QPdfWriter writer(path);
        writer.setCreator(QStringLiteral("Visualizador Kavrin"));
        writer.setTitle(QFileInfo(path).completeBaseName());
        error = RenderViewerDocument(&writer, document, layout);
    }
    // The render's own reason is replaced by a message that names the file.
    if (!error.isEmpty())
        return QStringLiteral("Não foi possível gravar o arquivo %1.").arg(path);
    return QString();
}
