#include "output/print/PrinterChannel.h"

#include <memory>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryFile>

#include <QDateTime>

#include <cups/cups.h>

#include "text/Windows1252.h"

namespace {

// Each job gets its own title: a print-to-file queue names its files after it,
// and equal titles would overwrite each other.
QByteArray jobTitle()
{
    return QStringLiteral("Zelbor Tablet %1")
        .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss-zzz")))
        .toUtf8();
}

// CUPS reports this make and model for a queue that has no driver.
const char kRawMakeAndModel[] = "Local Raw Printer";

[[noreturn]] void fail(const QString& message)
{
    throw OutputError(message.toStdString());
}

QString cupsError()
{
    return QString::fromUtf8(cupsLastErrorString());
}

// A queue name as the print system lists it may carry an instance after a
// slash ("Queue/instance"); jobs go to the queue itself.
QByteArray queueName(const QString& queue)
{
    return queue.section(QLatin1Char('/'), 0, 0).toLocal8Bit();
}

struct DestDeleter {
    void operator()(cups_dest_t* dest) const { cupsFreeDests(1, dest); }
};
using DestPtr = std::unique_ptr<cups_dest_t, DestDeleter>;

DestPtr namedDest(const QString& queue)
{
    const QByteArray name = queueName(queue);
    const QString instance = queue.section(QLatin1Char('/'), 1);
    const QByteArray instanceBytes = instance.toLocal8Bit();
    return DestPtr(cupsGetNamedDest(
        CUPS_HTTP_DEFAULT, name.constData(), instance.isEmpty() ? nullptr : instanceBytes.constData()));
}

// Sends one document as one job. A job that was created but could not be
// completed is cancelled so that no half job stays in the queue.
int submitDocument(
    const QString& queue, const char* format, const QByteArray& data, int numOptions, cups_option_t* options)
{
    const QByteArray name = queueName(queue);
    const QByteArray title = jobTitle();
    const int job
        = cupsCreateJob(CUPS_HTTP_DEFAULT, name.constData(), title.constData(), numOptions, options);
    if (job <= 0)
        fail(QStringLiteral("Não foi possível criar o trabalho de impressão na impressora \"%1\": %2")
                 .arg(queue, cupsError()));

    auto abandon = [&](const QString& reason) {
        cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), job, 0);
        fail(QStringLiteral("Não foi possível enviar o trabalho de impressão à impressora \"%1\": %2")
                 .arg(queue, reason));
    };

    if (cupsStartDocument(CUPS_HTTP_DEFAULT, name.constData(), job, title.constData(), format, 1)
        != HTTP_STATUS_CONTINUE)
        abandon(cupsError());
    if (!data.isEmpty()
        && cupsWriteRequestData(CUPS_HTTP_DEFAULT, data.constData(), static_cast<size_t>(data.size()))
            != HTTP_STATUS_CONTINUE) {
        const QString reason = cupsError();
        cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData());
        abandon(reason);
    }
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData()) != IPP_STATUS_OK)
        abandon(cupsError());
    return job;
}

bool familyInstalled(const QString& family)
{
    return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

} // namespace

namespace PrinterChannel {

QString choosePrinter(const QStringList& installed, const QString& wanted, const QString& defaultName)
{
    for (const QString& name : installed) {
        if (!wanted.isEmpty() && name.compare(wanted, Qt::CaseInsensitive) == 0)
            return name;
    }
    if (!defaultName.isEmpty())
        return defaultName;
    if (installed.isEmpty())
        fail(QStringLiteral("Nenhuma impressora instalada."));
    fail(
        QStringLiteral("Impressora \"%1\" não encontrada e nenhuma impressora padrão definida.").arg(wanted));
}

QStringList installedPrinters()
{
    return QPrinterInfo::availablePrinterNames();
}

QString defaultPrinter()
{
    QString name = QPrinterInfo::defaultPrinterName();
    if (!name.isEmpty())
        return name;
    // The print system's own choice: PRINTER or LPDEST, lpoptions, the server's
    // default.
    const DestPtr dest(cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr));
    if (!dest)
        return {};
    name = QString::fromLocal8Bit(dest->name);
    if (dest->instance)
        name += QLatin1Char('/') + QString::fromLocal8Bit(dest->instance);
    return name;
}

QString selectPrinter(const QString& printerName)
{
    return choosePrinter(installedPrinters(), printerName, defaultPrinter());
}

bool isRawQueue(const QString& queue)
{
    const DestPtr dest = namedDest(queue);
    if (!dest)
        fail(QStringLiteral("Impressora \"%1\" não encontrada: %2").arg(queue, cupsError()));
    const char* makeAndModel = cupsGetOption("printer-make-and-model", dest->num_options, dest->options);
    return makeAndModel && qstrcmp(makeAndModel, kRawMakeAndModel) == 0;
}

QFont printFont(const PrintFont& font)
{
    QString family = font.family;
    if (!familyInstalled(family)) {
        family.clear();
        for (const char* candidate : { "DejaVu Sans Mono", "Liberation Mono" }) {
            if (familyInstalled(QString::fromLatin1(candidate))) {
                family = QString::fromLatin1(candidate);
                break;
            }
        }
        if (family.isEmpty())
            family = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    }
    QFont result(family);
    result.setStyleHint(QFont::Monospace);
    result.setFixedPitch(true);
    result.setPointSize(font.pointSize > 0 ? font.pointSize : 7);
    return result;
}

void renderLinesToDevice(QPagedPaintDevice& device, const PrintFont& font, const QStringList& lines)
{
    QPainter painter;
    if (!painter.begin(&device))
        fail(QStringLiteral("Não foi possível iniciar o trabalho de impressão."));
    painter.setFont(printFont(font));
    painter.setPen(Qt::black);

    const QFontMetricsF metrics(painter.font(), &device);
    const qreal pageWidth = device.width();
    const qreal pageHeight = device.height();
    const qreal lineHeight = metrics.lineSpacing();
    qreal top = 0;
    bool pageUsed = false;

    auto printLine = [&](const QString& text) {
        if (pageUsed && top + lineHeight > pageHeight) {
            if (!device.newPage()) {
                painter.end();
                fail(QStringLiteral("Não foi possível iniciar uma nova página de impressão."));
            }
            top = 0;
        }
        painter.drawText(QPointF(0, top + metrics.ascent()), text);
        top += lineHeight;
        pageUsed = true;
    };

    for (const QString& line : lines) {
        qsizetype start = 0;
        do {
            // The longest piece from start that fits the width, at least one
            // character so that a page narrower than a character still ends.
            qsizetype low = 1;
            qsizetype high = line.size() - start;
            while (low < high) {
                const qsizetype mid = (low + high + 1) / 2;
                if (metrics.horizontalAdvance(line.mid(start, mid)) <= pageWidth)
                    low = mid;
                else
                    high = mid - 1;
            }
            qsizetype count = qMin(low, line.size() - start);
            // Keep a surrogate pair together.
            if (count > 0 && start + count < line.size() && line.at(start + count - 1).isHighSurrogate())
                ++count;
            printLine(line.mid(start, count));
            start += count;
        } while (start < line.size());
    }

    if (!painter.end())
        fail(QStringLiteral("Não foi possível concluir o trabalho de impressão."));
}

int printRaw(const QString& queue, const QStringList& lines)
{
    const QByteArray bytes = Windows1252::encodeLines(lines);
    return submitDocument(queue, CUPS_FORMAT_RAW, bytes, 0, nullptr);
}

int printPages(const QString& queue, const PrintFont& font, const QStringList& lines)
{
    // The pages are laid out for the queue (its paper and printable area) and
    // written to a file first; the job is then sent here rather than by the
    // print engine, which would drop a refused job without a word.
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/zelbor-print-XXXXXX"));
    if (!file.open())
        fail(QStringLiteral("Não foi possível criar o arquivo temporário de impressão: %1")
                 .arg(file.errorString()));
    file.close();

    QPrinter printer(QPrinterInfo::printerInfo(queue), QPrinter::HighResolution);
    if (!printer.isValid() || printer.printerName() != queue)
        fail(QStringLiteral("Impressora \"%1\" não encontrada.").arg(queue));
    printer.setDocName(QString::fromUtf8(jobTitle()));
    printer.setOutputFileName(file.fileName());
    renderLinesToDevice(printer, font, lines);

    QFile rendered(file.fileName());
    if (!rendered.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Não foi possível ler o arquivo temporário de impressão: %1")
                 .arg(rendered.errorString()));
    const QByteArray pdf = rendered.readAll();
    rendered.close();
    if (pdf.isEmpty())
        fail(QStringLiteral("O trabalho de impressão para a impressora \"%1\" saiu vazio.").arg(queue));

    const QByteArray media = printer.pageLayout().pageSize().key().toLatin1();
    cups_option_t* options = nullptr;
    int numOptions = 0;
    if (!media.isEmpty())
        numOptions = cupsAddOption("media", media.constData(), numOptions, &options);
    numOptions = cupsAddOption("sides", "one-sided", numOptions, &options);
    try {
        const int job = submitDocument(queue, CUPS_FORMAT_PDF, pdf, numOptions, options);
        cupsFreeOptions(numOptions, options);
        return job;
    } catch (...) {
        cupsFreeOptions(numOptions, options);
        throw;
    }
}

} // namespace PrinterChannel

void PrintToPrinter(
    const QString& printerName, const PrintFont& font, const QStringList& preamble, const QStringList& lines)
{
    const QString queue = PrinterChannel::selectPrinter(printerName);
    const QStringList all = preamble + lines;
    if (PrinterChannel::isRawQueue(queue))
        PrinterChannel::printRaw(queue, all);
    else
        PrinterChannel::printPages(queue, font, all);
}
