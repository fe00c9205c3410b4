/*
 * Sends the relay's text lines to a CUPS queue and later finds, checks or withdraws the jobs it
 * made. A queue is chosen by the wanted name, else the default, and its make-and-model and
 * accepted formats decide the form: raw Windows-1252 bytes, UTF-8 text for a text filter (each
 * character reduced to what the PPD's encoding can hold), or PDF pages laid out with QPrinter.
 * Every form ends in submitDocument, which creates, streams and finishes one job and cancels it on
 * failure. jobAccepted, withdrawJob, jobsTitled and cancelJob find jobs by id or by their unique
 * title, skipping same-titled jobs created before a given time minus kJobClockSlackSeconds. Every
 * error leaves through fail as an OutputError.
 */
#include "output/print/PrinterChannel.h"

#include <QSet>

#include <iterator>
#include <limits>
#include <memory>
#include <optional>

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
#include <iconv.h>

#include "text/Windows1252.h"

namespace {

// Each job gets its own title: a print-to-file queue names its files after it,
// and equal titles would overwrite each other.
QByteArray jobTitle()
{
    // Dashes instead of colons keep the title usable as a file name, and the milliseconds make two
    // jobs sent in the same second differ.
    return QStringLiteral("Zelbor Tablet %1")
        .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss-zzz")))
        .toUtf8();
}

// CUPS reports this make and model for a queue that has no driver.
const char kRawMakeAndModel[] = "Local Raw Printer";

// [[noreturn]] lets callers such as choosePrinter end without a return after calling it.
[[noreturn]] void fail(const QString& message)
{
    throw OutputError(message.toStdString());
}

// CUPS keeps only the last error, so this must be read right after the failing call, before
// another CUPS call replaces it.
QString cupsError()
{
    return QString::fromUtf8(cupsLastErrorString());
}

// A queue name as the print system lists it may carry an instance after a
// slash ("Queue/instance"); jobs go to the queue itself.
QByteArray queueName(const QString& queue)
{
    // "Office/draft" gives "Office"; a name with no slash comes back whole.
    return queue.section(QLatin1Char('/'), 0, 0).toLocal8Bit();
}

struct DestDeleter {
    void operator()(cups_dest_t* dest) const { cupsFreeDests(1, dest); }
};
using DestPtr = std::unique_ptr<cups_dest_t, DestDeleter>;

// Looks the queue up together with its instance; a null DestPtr means the print system does not
// know it, and DestDeleter frees what it returns.
DestPtr namedDest(const QString& queue)
{
    const QByteArray name = queueName(queue);
    const QString instance = queue.section(QLatin1Char('/'), 1);
    // Kept in a local because its constData is passed to the call and must outlive it.
    const QByteArray instanceBytes = instance.toLocal8Bit();
    return DestPtr(cupsGetNamedDest(
        CUPS_HTTP_DEFAULT, name.constData(), instance.isEmpty() ? nullptr : instanceBytes.constData()));
}

struct IppDeleter {
    void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using IppPtr = std::unique_ptr<ipp_t, IppDeleter>;

// Tells whether characters can be written in one encoding, through iconv, the
// converter the text filter itself uses.
class EncodingCheck {
public:
    // An empty encoding, or one iconv_open does not know (it returns -1 then), leaves m_cd at -1,
    // so known() is false and the text goes through unconverted.
    explicit EncodingCheck(const QString& encoding)
    {
        if (!encoding.isEmpty())
            m_cd = iconv_open(encoding.toLatin1().constData(), "UTF-8");
    }
    ~EncodingCheck()
    {
        if (known())
            iconv_close(m_cd);
    }
    // A copy would close the same descriptor a second time.
    EncodingCheck(const EncodingCheck&) = delete;
    EncodingCheck& operator=(const EncodingCheck&) = delete;

    bool known() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Needs known(); it converts the text into a scratch buffer and keeps nothing of the output.
    bool canHold(const QString& text)
    {
        QByteArray in = text.toUtf8();
        char* inPtr = in.data();
        size_t inLeft = static_cast<size_t>(in.size());
        // Called with one code point or its decomposition; output that does not fit the 64 bytes
        // makes iconv fail and the answer false.
        char out[64];
        char* outPtr = out;
        size_t outLeft = sizeof out;
        // Resets the shift state so a stateful encoding starts every check from its initial state.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        const size_t result = iconv(m_cd, &inPtr, &inLeft, &outPtr, &outLeft);
        // -1 covers a character the encoding cannot hold; inLeft must also be 0 so the whole input
        // was converted.
        return result != static_cast<size_t>(-1) && inLeft == 0;
    }

private:
    iconv_t m_cd = reinterpret_cast<iconv_t>(-1);
};

// One character (code point) in a form the encoding holds: itself, else its
// compatibility decomposition without the accents, else "?".
QString heldForm(EncodingCheck& check, const QString& character)
{
    // For example "é" where the encoding lacks it: NFKD gives "e" plus a combining acute, the mark
    // is dropped and "e" is returned; a character with no decomposition gives base equal to itself
    // and ends as "?".
    if (check.canHold(character))
        return character;
    QString base;
    for (const QChar c : character.normalized(QString::NormalizationForm_KD)) {
        if (!c.isMark())
            base += c;
    }
    // base != character skips a second check that would fail the same way.
    if (!base.isEmpty() && base != character && check.canHold(base))
        return base;
    return QStringLiteral("?");
}

// Sends one document as one job. A job that was created but could not be
// completed is cancelled so that no half job stays in the queue.
int submitDocument(const QString& queue, const char* format, const QByteArray& data, int numOptions,
    cups_option_t* options, const QString& wantedTitle)
{
    const QByteArray name = queueName(queue);
    // An empty wanted title gets a generated one, so every job still carries its own title.
    const QByteArray title = wantedTitle.isEmpty() ? jobTitle() : wantedTitle.toUtf8();
    const int job
        = cupsCreateJob(CUPS_HTTP_DEFAULT, name.constData(), title.constData(), numOptions, options);
    // A non-positive id means no job exists, so there is nothing to cancel.
    if (job <= 0)
        fail(QStringLiteral("Não foi possível criar o trabalho de impressão na impressora \"%1\": %2")
                 .arg(queue, cupsError()));

    // abandon cancels the created job and then throws; it never returns, so the steps below run
    // only while the job is still sound.
    auto abandon = [&](const QString& reason) {
        cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), job, 0);
        fail(QStringLiteral("Não foi possível enviar o trabalho de impressão à impressora \"%1\": %2")
                 .arg(queue, reason));
    };

    // The last argument 1 marks this as the job's only document, so finishing it closes the job.
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, name.constData(), job, title.constData(), format, 1)
        != HTTP_STATUS_CONTINUE)
        abandon(cupsError());
    // Empty data skips the write, but the document is still started and finished.
    if (!data.isEmpty()
        && cupsWriteRequestData(CUPS_HTTP_DEFAULT, data.constData(), static_cast<size_t>(data.size()))
            != HTTP_STATUS_CONTINUE) {
        // The reason is taken before cupsFinishDocument, which would replace the last error;
        // finishing ends the open request before the cancel is sent.
        const QString reason = cupsError();
        cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData());
        abandon(reason);
    }
    // Anything but successful-ok from the finished send cancels the job.
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData()) != IPP_STATUS_OK)
        abandon(cupsError());
    return job;
}

// Case-insensitive, so a configured "dejavu sans mono" matches the installed family.
bool familyInstalled(const QString& family)
{
    return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

} // namespace

namespace PrinterChannel {

// An installed name equal to wanted (ignoring case) wins in its installed spelling: installed
// {"Kitchen","Bar"} and wanted "kitchen" give "Kitchen". Otherwise the default wins even if wanted
// names nothing, e.g. "Grill" with default "Bar" gives "Bar". With no default it throws, the
// message telling whether any printer is installed.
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
    // Qt's default comes first; CUPS is asked only when Qt reports none.
    QString name = QPrinterInfo::defaultPrinterName();
    if (!name.isEmpty())
        return name;
    // The print system's own choice: PRINTER or LPDEST, lpoptions, the server's
    // default.
    const DestPtr dest(cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr));
    if (!dest)
        return {};
    name = QString::fromLocal8Bit(dest->name);
    // The instance is appended so the result has the "Queue/instance" form that queueName and
    // namedDest split.
    if (dest->instance)
        name += QLatin1Char('/') + QString::fromLocal8Bit(dest->instance);
    return name;
}

QString selectPrinter(const QString& printerName)
{
    // The default is looked up on every call, even when the wanted name is installed.
    return choosePrinter(installedPrinters(), printerName, defaultPrinter());
}

JobForm jobFormFor(const QueueFacts& facts)
{
    // A queue with no driver takes bytes as they are, so it gets raw text whatever formats it
    // lists.
    if (facts.makeAndModel.compare(QLatin1String(kRawMakeAndModel), Qt::CaseInsensitive) == 0)
        return JobForm::RawText;
    auto takes = [&](const char* format) {
        return facts.documentFormats.contains(QLatin1String(format), Qt::CaseInsensitive);
    };
    // PDF is checked before text, so a queue taking both gets pages; one listing neither, or whose
    // formats could not be asked, also gets pages.
    if (takes(CUPS_FORMAT_PDF))
        return JobForm::Pages;
    if (takes(CUPS_FORMAT_TEXT))
        return JobForm::FilteredText;
    return JobForm::Pages;
}

QueueFacts queueFacts(const QString& queue)
{
    const DestPtr dest = namedDest(queue);
    // Only an unknown queue throws; a failed attribute request below still returns what the
    // destination lists.
    if (!dest)
        fail(QStringLiteral("Impressora \"%1\" não encontrada: %2").arg(queue, cupsError()));

    // The queue's own address as the print system lists it; a local one when
    // it lists none.
    QByteArray uri;
    if (const char* listed = cupsGetOption("printer-uri-supported", dest->num_options, dest->options))
        uri = listed;
    // Built from the local server's IPP port and the queue's name, with the name escaped.
    if (uri.isEmpty()) {
        char assembled[HTTP_MAX_URI];
        httpAssembleURIf(HTTP_URI_CODING_ALL, assembled, sizeof assembled, "ipp", nullptr, "localhost",
            ippPort(), "/printers/%s", dest->name);
        uri = assembled;
    }

    // cupsDoRequest frees the request itself, so only the response is owned here, by IppPtr.
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.constData());
    static const char* const wanted[] = { "printer-make-and-model", "document-format-supported" };
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
        static_cast<int>(std::size(wanted)), nullptr, wanted);
    const IppPtr response(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/"));
    QueueFacts facts;
    // Statuses above successful-ok-conflicting-attributes are errors; on one, make-and-model comes
    // from the destination's options and no formats are listed.
    if (!response || cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
        if (const char* listed = cupsGetOption("printer-make-and-model", dest->num_options, dest->options))
            facts.makeAndModel = QString::fromUtf8(listed);
        return facts;
    }
    // IPP_TAG_ZERO matches the attribute whatever its value tag.
    if (ipp_attribute_t* attr = ippFindAttribute(response.get(), "printer-make-and-model", IPP_TAG_ZERO))
        facts.makeAndModel = QString::fromUtf8(ippGetString(attr, 0, nullptr));
    if (ipp_attribute_t* attr = ippFindAttribute(response.get(), "document-format-supported", IPP_TAG_ZERO)) {
        for (int i = 0; i < ippGetCount(attr); ++i)
            facts.documentFormats.append(QString::fromUtf8(ippGetString(attr, i, nullptr)));
    }
    return facts;
}

JobForm jobFormOf(const QString& queue)
{
    return jobFormFor(queueFacts(queue));
}

bool isRawQueue(const QString& queue)
{
    return jobFormOf(queue) == JobForm::RawText;
}

// Downloads the queue's PPD and returns its default encoding; empty when the temporary file cannot
// be made, the queue has no PPD or the key is absent, and empty makes filteredTextDocument skip
// conversion.
QString textEncoding(const QString& queue)
{
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/zelbor-ppd-XXXXXX"));
    if (!file.open())
        return {};
    const QByteArray resource = "/printers/" + queueName(queue) + ".ppd";
    // A queue without a driver has no PPD: the server answers "not found".
    if (cupsGetFd(CUPS_HTTP_DEFAULT, resource.constData(), file.handle()) != HTTP_STATUS_OK)
        return {};
    // cupsGetFd wrote through the raw handle, so the file is rewound before it is read.
    file.seek(0);
    static const QByteArray key = "*DefaultPrinterEncoding:";
    while (!file.atEnd()) {
        // Trimming drops the line end and leading spaces before the key is tested.
        const QByteArray line = file.readLine().trimmed();
        if (!line.startsWith(key))
            continue;
        QString value = QString::fromLatin1(line.mid(key.size()).trimmed());
        // A value typed in by the administrator, as the filter reads it.
        if (value.startsWith(QLatin1String("Custom."), Qt::CaseInsensitive))
            value = value.mid(7);
        // Only the first matching line counts, e.g. "*DefaultPrinterEncoding: ISO-8859-1" gives
        // "ISO-8859-1".
        return value;
    }
    return {};
}

// Every line, the last included, ends with "\n"; the result stays UTF-8 because the filter reads
// UTF-8 and converts it itself.
QByteArray filteredTextDocument(const QStringList& lines, const QString& encoding)
{
    EncodingCheck check(encoding);
    QString text;
    for (const QString& line : lines) {
        if (!check.known()) {
            text += line;
        } else {
            // Walking code points rather than QChars checks a surrogate pair as one character.
            for (const char32_t codePoint : line.toUcs4())
                text += heldForm(check, QString::fromUcs4(&codePoint, 1));
        }
        text += QLatin1Char('\n');
    }
    return text.toUtf8();
}

// A family that is not installed falls back to the first of two monospace families found, then to
// the system's fixed font; a size of 0 or less becomes 7 points.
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
    // The style hint and fixed pitch steer font matching to a monospace face even when the family
    // is missing.
    result.setStyleHint(QFont::Monospace);
    result.setFixedPitch(true);
    result.setPointSize(font.pointSize > 0 ? font.pointSize : 7);
    return result;
}

// Fills lines from the top, wrapping each to the page width and starting a new page when the next
// line would pass the bottom.
void renderLinesToDevice(QPagedPaintDevice& device, const PrintFont& font, const QStringList& lines)
{
    QPainter painter;
    if (!painter.begin(&device))
        fail(QStringLiteral("Não foi possível iniciar o trabalho de impressão."));
    painter.setFont(printFont(font));
    painter.setPen(Qt::black);

    // Metrics are taken for the device so widths compare with device.width() in the device's own
    // pixels.
    const QFontMetricsF metrics(painter.font(), &device);
    const qreal pageWidth = device.width();
    const qreal pageHeight = device.height();
    const qreal lineHeight = metrics.lineSpacing();
    qreal top = 0;
    bool pageUsed = false;

    auto printLine = [&](const QString& text) {
        // pageUsed stops a new page before anything is drawn, so a line taller than a page is
        // drawn on the first page rather than looping over blank pages.
        if (pageUsed && top + lineHeight > pageHeight) {
            if (!device.newPage()) {
                painter.end();
                fail(QStringLiteral("Não foi possível iniciar uma nova página de impressão."));
            }
            top = 0;
        }
        // drawText takes the baseline, so the ascent moves the line's top to `top`.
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
            // qMin matters only for an empty line: high is 0, low stays 1, count becomes 0 and an
            // empty line is still printed, advancing top once.
            qsizetype count = qMin(low, line.size() - start);
            // Keep a surrogate pair together.
            if (count > 0 && start + count < line.size() && line.at(start + count - 1).isHighSurrogate())
                ++count;
            printLine(line.mid(start, count));
            start += count;
        } while (start < line.size());
    }

    // Ending the painter finishes the output file; a failure there is reported instead of sending
    // the file.
    if (!painter.end())
        fail(QStringLiteral("Não foi possível concluir o trabalho de impressão."));
}

// The queue's form is not checked here; the bytes go as raw text.
int printRaw(const QString& queue, const QStringList& lines, int copies, const QString& title)
{
    return printText(queue, JobForm::RawText, lines, copies, title);
}

int printText(const QString& queue, JobForm form, const QStringList& lines, int copies, const QString& title)
{
    // A queue that takes no text is refused before any data is built.
    if (form == JobForm::Pages)
        fail(QStringLiteral("A impressora \"%1\" não recebe texto.").arg(queue));
    // A raw queue passes the bytes to the printer as they are; a text filter
    // reads UTF-8 and writes the printer's code page and line ends itself.
    const bool raw = form == JobForm::RawText;
    // The PPD is downloaded only for a filtered queue, once per call.
    const QByteArray data
        = raw ? Windows1252::encodeLines(lines) : filteredTextDocument(lines, textEncoding(queue));
    cups_option_t* options = nullptr;
    int numOptions = 0;
    // A count of 1 or less adds no option, so the queue's own default applies.
    if (copies > 1)
        numOptions = cupsAddOption("copies", QByteArray::number(copies).constData(), numOptions, &options);
    // submitDocument throws on failure, so the options are freed on both paths.
    try {
        const int job = submitDocument(
            queue, raw ? CUPS_FORMAT_RAW : CUPS_FORMAT_TEXT, data, numOptions, options, title);
        cupsFreeOptions(numOptions, options);
        return job;
    } catch (...) {
        cupsFreeOptions(numOptions, options);
        throw;
    }
}

int printPages(const QString& queue, const PrintFont& font, const QStringList& lines, const QString& title)
{
    // The pages are laid out for the queue (its paper and printable area) and
    // written to a file first; the job is then sent here rather than by the
    // print engine, which would drop a refused job without a word.
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/zelbor-print-XXXXXX"));
    // The file is opened only to reserve a unique name, then closed for QPrinter to write;
    // QTemporaryFile still removes it when it goes out of scope.
    if (!file.open())
        fail(QStringLiteral("Não foi possível criar o arquivo temporário de impressão: %1")
                 .arg(file.errorString()));
    file.close();

    QPrinter printer(QPrinterInfo::printerInfo(queue), QPrinter::HighResolution);
    // The name check makes sure the layout is for this queue and not another printer QPrinter
    // ended up on.
    if (!printer.isValid() || printer.printerName() != queue)
        fail(QStringLiteral("Impressora \"%1\" não encontrada.").arg(queue));
    // This names the document inside the file; the job's title is set by submitDocument from
    // `title`.
    printer.setDocName(title.isEmpty() ? QString::fromUtf8(jobTitle()) : title);
    printer.setOutputFileName(file.fileName());
    renderLinesToDevice(printer, font, lines);

    QFile rendered(file.fileName());
    if (!rendered.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Não foi possível ler o arquivo temporário de impressão: %1")
                 .arg(rendered.errorString()));
    const QByteArray pdf = rendered.readAll();
    rendered.close();
    // An empty file means the print engine wrote nothing, so no empty job is sent.
    if (pdf.isEmpty())
        fail(QStringLiteral("O trabalho de impressão para a impressora \"%1\" saiu vazio.").arg(queue));

    // The page size key of the layout the pages were drawn on, so the queue prints on that paper;
    // sides is always one-sided.
    const QByteArray media = printer.pageLayout().pageSize().key().toLatin1();
    cups_option_t* options = nullptr;
    int numOptions = 0;
    if (!media.isEmpty())
        numOptions = cupsAddOption("media", media.constData(), numOptions, &options);
    numOptions = cupsAddOption("sides", "one-sided", numOptions, &options);
    try {
        const int job = submitDocument(queue, CUPS_FORMAT_PDF, pdf, numOptions, options, title);
        cupsFreeOptions(numOptions, options);
        return job;
    } catch (...) {
        cupsFreeOptions(numOptions, options);
        throw;
    }
}

bool jobAccepted(const QString& printerName, const QString& title, const QDateTime& since)
{
    // Compared without the instance, as the queue names jobs carry.
    const QString queue = QString::fromLocal8Bit(queueName(selectPrinter(printerName)));
    const QByteArray wanted = title.toUtf8();
    // An invalid since lets every creation time pass.
    const qint64 earliest = since.isValid() ? since.toSecsSinceEpoch() - kJobClockSlackSeconds
                                            : std::numeric_limits<qint64>::min();
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    if (count < 0)
        fail(QStringLiteral("Não foi possível consultar os trabalhos de impressão: %1").arg(cupsError()));
    // The loop runs on after a match so every held job of that title is cancelled, whatever its
    // queue.
    bool accepted = false;
    for (int i = 0; i < count; ++i) {
        const cups_job_t& job = jobs[i];
        // A job of the same title from before the document existed belongs to
        // an earlier life of the database (one put back from a backup).
        if (!job.title || wanted != job.title || static_cast<qint64>(job.creation_time) < earliest)
            continue;
        switch (job.state) {
        case IPP_JSTATE_PENDING:
        case IPP_JSTATE_PROCESSING:
        case IPP_JSTATE_STOPPED:
        case IPP_JSTATE_COMPLETED:
            // A job of that title on another queue does not count as accepted.
            if (job.dest && queue.compare(QString::fromLocal8Bit(job.dest), Qt::CaseInsensitive) == 0)
                accepted = true;
            break;
        case IPP_JSTATE_HELD:
            // Created by a run that stopped before the document was complete:
            // it is cancelled, so that it can never print besides the new one.
            cupsCancelJob2(CUPS_HTTP_DEFAULT, job.dest, job.id, 0);
            break;
        default: // cancelled or aborted: it did not print
            break;
        }
    }
    cupsFreeJobs(count, jobs);
    return accepted;
}

namespace {

// When found is false, id and state mean nothing.
struct JobLook {
    int id = 0;
    ipp_jstate_t state = IPP_JSTATE_PENDING;
    bool found = false;
};

// The state and title of a job by its id (IPP Get-Job-Attributes); not found
// when the print system does not know it. Throws OutputError when it cannot
// be asked.
JobLook jobById(int id, QByteArray& title)
{
    static const char* const wanted[] = { "job-state", "job-name" };
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/jobs/%d", id);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
        static_cast<int>(std::size(wanted)), nullptr, wanted);
    // cupsDoRequest frees the request; the response is deleted by hand on every path below.
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    JobLook look;
    look.id = id;
    // Not-found is tested before other errors so an unknown id returns found false instead of
    // throwing, letting the caller search by title.
    if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) {
        ippDelete(response);
        return look;
    }
    if (!response || cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
        ippDelete(response);
        fail(QStringLiteral("Não foi possível consultar o trabalho de impressão: %1").arg(cupsError()));
    }
    // found is set only when job-state came back; a response without it counts as not found.
    if (ipp_attribute_t* attr = ippFindAttribute(response, "job-state", IPP_TAG_ENUM)) {
        look.state = static_cast<ipp_jstate_t>(ippGetInteger(attr, 0));
        look.found = true;
    }
    if (ipp_attribute_t* attr = ippFindAttribute(response, "job-name", IPP_TAG_NAME))
        title = QByteArray(ippGetString(attr, 0, nullptr));
    ippDelete(response);
    return look;
}

// The latest job of that title on the queue created at or after earliest.
JobLook jobByTitle(const QByteArray& queue, const QByteArray& title, qint64 earliest)
{
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.constData(), 0, CUPS_WHICHJOBS_ALL);
    if (count < 0)
        fail(QStringLiteral("Não foi possível consultar os trabalhos de impressão: %1").arg(cupsError()));
    JobLook look;
    for (int i = 0; i < count; ++i) {
        const cups_job_t& job = jobs[i];
        if (!job.title || title != job.title || static_cast<qint64>(job.creation_time) < earliest)
            continue;
        if (!look.found || job.id > look.id) {
            look.id = job.id;
            look.state = job.state;
            look.found = true;
        }
    }
    cupsFreeJobs(count, jobs);
    return look;
}

} // namespace

// The id is tried first and the title is the fallback. It returns Unknown when nothing matches,
// Printed or Withdrawn when the job has ended, Waiting when it is unfinished and cancel is false,
// and otherwise cancels it.
JobWithdrawal withdrawJob(
    const QString& printerName, int jobId, const QString& title, const QDateTime& since, bool cancel)
{
    const QByteArray queue = queueName(selectPrinter(printerName));
    const QByteArray wanted = title.toUtf8();
    JobLook look;
    if (jobId > 0) {
        QByteArray named;
        look = jobById(jobId, named);
        // A job under that id whose name differs from the title is someone else's, so the title
        // search decides.
        if (look.found && named != wanted)
            look = JobLook(); // another job under that id: asked by title
    }
    if (!look.found) {
        const qint64 earliest = since.isValid() ? since.toSecsSinceEpoch() - kJobClockSlackSeconds
                                                : std::numeric_limits<qint64>::min();
        look = jobByTitle(queue, wanted, earliest);
    }
    if (!look.found)
        return JobWithdrawal::Unknown;
    // Completed means printed and cancelled or aborted means withdrawn; pending, held, processing
    // and stopped are not settled.
    auto settled = [](ipp_jstate_t state) -> std::optional<JobWithdrawal> {
        switch (state) {
        case IPP_JSTATE_COMPLETED:
            return JobWithdrawal::Printed;
        case IPP_JSTATE_CANCELED:
        case IPP_JSTATE_ABORTED:
            return JobWithdrawal::Withdrawn;
        default:
            return std::nullopt;
        }
    };
    if (const auto done = settled(look.state))
        return *done;
    if (!cancel)
        return JobWithdrawal::Waiting;
    // A cancel the print system accepts counts as withdrawn without a second look.
    if (cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.constData(), look.id, 0) <= IPP_STATUS_OK_CONFLICTING)
        return JobWithdrawal::Withdrawn;
    // Refused: it may have ended meanwhile.
    const QString refusal = cupsError();
    QByteArray named;
    // jobById may throw on its own, and then its error is the one reported.
    const JobLook now = jobById(look.id, named);
    if (now.found)
        if (const auto done = settled(now.state))
            return *done;
    // Still unfinished after a refused cancel: the refusal is thrown.
    fail(QStringLiteral("O sistema de impressão não cancelou o trabalho %1: %2").arg(look.id).arg(refusal));
}

// One listing across all queues; titles match as exact UTF-8 bytes, and every job of a matching
// title is returned, several per title included.
QList<PrintJobFacts> jobsTitled(const QStringList& titles)
{
    QSet<QByteArray> wanted;
    for (const QString& title : titles)
        wanted.insert(title.toUtf8());
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    if (count < 0)
        fail(QStringLiteral("Não foi possível consultar os trabalhos de impressão: %1").arg(cupsError()));
    QList<PrintJobFacts> found;
    for (int i = 0; i < count; ++i) {
        const cups_job_t& job = jobs[i];
        if (!job.title || !wanted.contains(QByteArray(job.title)))
            continue;
        PrintJobFacts facts;
        facts.title = QString::fromUtf8(job.title);
        facts.queue = job.dest ? QString::fromLocal8Bit(job.dest) : QString();
        facts.id = job.id;
        facts.created = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(job.creation_time));
        switch (job.state) {
        case IPP_JSTATE_PENDING:
            facts.state = PrintJobFacts::State::Queued;
            break;
        case IPP_JSTATE_HELD:
            facts.state = PrintJobFacts::State::Held;
            break;
        case IPP_JSTATE_PROCESSING:
            facts.state = PrintJobFacts::State::Printing;
            break;
        case IPP_JSTATE_STOPPED:
            facts.state = PrintJobFacts::State::Stopped;
            break;
        case IPP_JSTATE_CANCELED:
            facts.state = PrintJobFacts::State::Cancelled;
            break;
        case IPP_JSTATE_ABORTED:
            facts.state = PrintJobFacts::State::Aborted;
            break;
        case IPP_JSTATE_COMPLETED:
            facts.state = PrintJobFacts::State::Printed;
            break;
        }
        found.append(facts);
    }
    cupsFreeJobs(count, jobs);
    return found;
}

void cancelJob(const PrintJobFacts& job)
{
    // An empty queue is sent as null, so the cancel names the job by id alone.
    const QByteArray queue = job.queue.toLocal8Bit();
    // Only successful-ok counts; any other status throws with the print system's error.
    if (cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.isEmpty() ? nullptr : queue.constData(), job.id, 0) != IPP_STATUS_OK)
        fail(QStringLiteral("O trabalho %1 de %2 não pôde ser cancelado: %3").arg(job.id).arg(job.queue, cupsError()));
}

} // namespace PrinterChannel

// The preamble goes before the lines in the same job, as one copy, in the form the queue's facts
// choose.
PrintedJob PrintToPrinter(const QString& printerName, const PrintFont& font, const QStringList& preamble,
    const QStringList& lines, const QString& title)
{
    PrintedJob printed;
    printed.queue = PrinterChannel::selectPrinter(printerName);
    // True when the chosen queue differs from the asked name: asked "Grill" with only "Bar" as
    // default gives queue "Bar" and true; an empty name also gives true.
    printed.defaultPrinter = printed.queue.compare(printerName, Qt::CaseInsensitive) != 0;
    const QStringList all = preamble + lines;
    // The queue's facts are asked of the print system on every call.
    const PrinterChannel::JobForm form = PrinterChannel::jobFormOf(printed.queue);
    if (form == PrinterChannel::JobForm::Pages)
        printed.jobId = PrinterChannel::printPages(printed.queue, font, all, title);
    else
        printed.jobId = PrinterChannel::printText(printed.queue, form, all, 1, title);
    return printed;
}
