#pragma once

#include "config/PrinterSlots.h"

#include <array>
#include <optional>

#include <QString>
#include <QStringList>

#include "config/LineList.h"

// The fallback printers file (Reserva.INI) as named fields; this type alone
// knows its lines:
//   line 0     the seconds a kitchen ticket's print job may take to print
//              before it is cancelled and the ticket goes to the slot's
//              fallback printer;
//   lines 1-5  the fallback printer of kitchen slots 1 to 5 (an installed
//              print queue); empty: the slot has none. The slots follow the
//              printer slots' table: a slot added there gets a line here.
// A missing file, or an empty line, means no fallback: tickets stay where
// their slot sends them, as without the file.
struct FallbackSettings {
    // Slot 0 prints nowhere, so it has no fallback.
    static constexpr int kFirstSlot = PrinterSlots::kFirstSlot + 1;
    static constexpr int kLastSlot = PrinterSlots::kLastSlot;
    static constexpr int kSlots = kLastSlot - kFirstSlot + 1;
    static constexpr int kLineCount = 1 + kSlots;
    static constexpr int kDefaultSeconds = 60;
    // Fewer seconds than this would cancel jobs a working printer is still
    // printing; more than an hour is no fallback at all.
    static constexpr int kMinSeconds = 10;
    static constexpr int kMaxSeconds = 3600;
    // CUPS names queues with at most 127 characters.
    static constexpr int kMaxPrinterName = 127;

    int seconds = kDefaultSeconds;
    std::array<QString, kSlots> printers; // slots 1 to 5, trimmed

    // The fields of a file's lines. A seconds line that is no whole number
    // from kMinSeconds to kMaxSeconds, and a printer name longer than any
    // queue's, are refused and told through notice (naming the file and
    // line): the seconds take the default, the slot gets no fallback. An
    // empty seconds line takes the default without a notice.
    static FallbackSettings fromLines(const LineList& lines, const SettingsNotice& notice = {});
    // Replaces every line of the list with the six lines of these fields.
    void toLines(LineList& lines) const;

    // The fallback printer of a kitchen slot; empty when it has none (slot 0
    // and slots outside 1 to 5 never have one).
    QString printer(int slot) const;
    void setPrinter(int slot, const QString& name);
    // True when any slot has a fallback printer.
    bool any() const;
};

// The settings folder's fallback printers file and the lines last read from
// it or written to it (kept in the encoding the file was read in).
class FallbackSettingsFile {
public:
    // The settings folder's file, looked up again on every read and save.
    FallbackSettingsFile() = default;
    // A file at a fixed path.
    explicit FallbackSettingsFile(QString path);

    QString path() const;

    // The settings of the file, read again only when it changed
    // (LineList::refresh). A missing file gives no fallback; a file refused
    // is told through notice and gives the settings last read. Throws
    // FileError when the file exists but cannot be read.
    FallbackSettings read(const SettingsNotice& notice = {});

    // Writes the settings to the file (LineList::save: atomically, never
    // through a link). Throws FileError.
    void save(const FallbackSettings& settings);

private:
    QString m_path; // empty: the settings folder's file
    LineList m_lines;
    QStringList m_readLines; // the lines m_read was made of
    std::optional<FallbackSettings> m_read;
};
