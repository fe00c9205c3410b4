/*
 * Pairs the printer settings file's path with the lines held for it: load reads the lines and then
 * builds settings from them, while save turns settings into lines and writes them to that path.
 */
#include "config/PrinterSettingsFile.h"

#include "config/SettingsFolder.h"

PrinterSettingsFile::PrinterSettingsFile(QString path)
    : m_path(std::move(path))
{
}

QString PrinterSettingsFile::path() const
{
    if (!m_path.isEmpty())
        return m_path;
    // Resolved again on every call, so a file created since the last call, or named in other
    // letter case, is found.
    return SettingsFolder::file(QString::fromLatin1(SettingsFolder::kPrinterSettings));
}

std::optional<PrinterSettings> PrinterSettingsFile::load(const SettingsNotice& notice)
{
    if (!m_lines.load(path(), notice))
        return std::nullopt;
    return PrinterSettings::fromLines(m_lines);
}

void PrinterSettingsFile::save(const PrinterSettings& settings)
{
    settings.toLines(m_lines);
    m_lines.save(path());
}
