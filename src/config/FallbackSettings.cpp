/*
 * Turns the fallback printers file's lines into a seconds value and one printer name per kitchen
 * slot, and back. FallbackSettingsFile keeps one LineList across reads: refresh reads the file
 * again only when its stamp changed, and fromLines runs again only when the held lines differ from
 * those last parsed, so a refused value is told once per content of the file. save writes through
 * the same list, so the file keeps the encoding it was read in.
 */
#include "config/FallbackSettings.h"

#include <optional>

#include <QFileInfo>

#include "config/SettingsFolder.h"
#include "config/WholeNumber.h"

namespace {

constexpr int kSecondsLine = 0;
constexpr int kFirstPrinterLine = 1; // slot 1; slot s on line s

QString fileName()
{
    return QString::fromLatin1(SettingsFolder::kFallbackPrinters);
}

} // namespace

FallbackSettings FallbackSettings::fromLines(const LineList& lines, const SettingsNotice& notice)
{
    FallbackSettings s;
    const QString secondsText = lines.line(kSecondsLine).trimmed();
    if (!secondsText.isEmpty()) {
        const std::optional<int> seconds = ReadWholeNumber(secondsText);
        if (seconds && *seconds >= kMinSeconds && *seconds <= kMaxSeconds) {
            s.seconds = *seconds;
        } else if (notice) {
            notice(SettingsLineNotice(fileName(), kSecondsLine,
                QStringLiteral("tempo de espera \"%1\" fora do intervalo de %2 a %3 segundos; usados %4 segundos")
                    .arg(QuotedSettingsValue(secondsText), QString::number(kMinSeconds),
                        QString::number(kMaxSeconds), QString::number(kDefaultSeconds))));
        }
    }
    for (int i = 0; i < kSlots; ++i) {
        const int line = kFirstPrinterLine + i;
        const QString name = lines.line(line).trimmed();
        if (name.size() > kMaxPrinterName) {
            if (notice)
                notice(SettingsLineNotice(fileName(), line,
                    QStringLiteral("nome de impressora com %1 caracteres, mais que os %2 de uma fila de "
                                   "impressão; a impressora %3 fica sem reserva")
                        .arg(QString::number(name.size()), QString::number(kMaxPrinterName),
                            QString::number(kFirstSlot + i))));
            // The slot's entry stays empty, which printer() and any() read as no fallback.
            continue;
        }
        s.printers[i] = name;
    }
    return s;
}

void FallbackSettings::toLines(LineList& lines) const
{
    // clear empties the list's stamp, so the next refresh of this list reads the file again.
    lines.clear();
    lines.add(QString::number(seconds));
    for (const QString& name : printers)
        lines.add(name.trimmed());
}

QString FallbackSettings::printer(int slot) const
{
    // A slot out of range gives empty text rather than indexing past the array.
    if (slot < kFirstSlot || slot > kLastSlot)
        return {};
    return printers[slot - kFirstSlot];
}

void FallbackSettings::setPrinter(int slot, const QString& name)
{
    // A slot out of range is ignored without an error.
    if (slot >= kFirstSlot && slot <= kLastSlot)
        printers[slot - kFirstSlot] = name.trimmed();
}

bool FallbackSettings::any() const
{
    for (const QString& name : printers)
        if (!name.isEmpty())
            return true;
    return false;
}

FallbackSettingsFile::FallbackSettingsFile(QString path)
    : m_path(std::move(path))
{
}

QString FallbackSettingsFile::path() const
{
    return m_path.isEmpty() ? SettingsFolder::file(fileName()) : m_path;
}

FallbackSettings FallbackSettingsFile::read(const SettingsNotice& notice)
{
    const QString file = path();
    // A file taken away takes the fallbacks with it.
    if (!QFileInfo::exists(file)) {
        m_lines.clear();
        // Dropping the parsed copy makes a file that comes back be parsed, and its refused values
        // told, again.
        m_read.reset();
        return {};
    }
    // False with lines still held (the file went missing after the exists check) goes on with
    // those lines; false with none gives the defaults.
    if (!m_lines.refresh(file, notice) && m_lines.count() == 0)
        return {};
    // Read every cycle: refused values are told once per content of the file.
    if (!m_read || m_readLines != m_lines.lines()) {
        m_readLines = m_lines.lines();
        m_read = FallbackSettings::fromLines(m_lines, notice);
    }
    return *m_read;
}

void FallbackSettingsFile::save(const FallbackSettings& settings)
{
    settings.toLines(m_lines);
    m_lines.save(path());
    // The next read parses what was saved: toLines left the list's stamp empty, so refresh loads
    // the file again.
    m_read.reset();
}
