#pragma once

#include <optional>

#include <QString>

#include "config/LineList.h"
#include "config/PrinterSettings.h"

// The printer settings file (ImpPalm.INI) and the lines last read from it or
// written to it. The lines keep the file's encoding, so a save writes back in
// the encoding the file was read in. The relay reloads the same lines before
// every kitchen ticket (lines()).
class PrinterSettingsFile {
public:
    // The settings folder's file, looked up again on every load and save.
    PrinterSettingsFile() = default;
    // A file at a fixed path.
    explicit PrinterSettingsFile(QString path);

    QString path() const;

    // When the file exists, reloads the lines and returns their settings; when
    // it does not, keeps the lines held and returns nothing. Throws FileError
    // when the file exists but cannot be read. A file refused (LineList::load)
    // is told through notice and gives the settings of the lines held, or
    // nothing when none are.
    std::optional<PrinterSettings> load(const SettingsNotice& notice = {});

    // Replaces the lines with the settings' 19 lines and writes them, replacing
    // the file (LineList::save: atomically, never through a link). Throws FileError when the file cannot be
    // written; the lines held are the new ones all the same.
    void save(const PrinterSettings& settings);

    // The lines held now, for readers that reload them themselves.
    LineList& lines() { return m_lines; }
    const LineList& lines() const { return m_lines; }

private:
    QString m_path; // empty: the settings folder's file
    LineList m_lines;
};
