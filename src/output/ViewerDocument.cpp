#include "output/ViewerDocument.h"

#include <algorithm>
#include <limits>

#include "config/FileError.h"
#include "config/LineList.h"
#include "config/PrinterSettings.h"
#include "config/SettingsFolder.h"
#include "config/WholeNumber.h"
#include "text/Formatting.h"
#include "text/Windows1252.h"

ViewerDocument ViewerDocument::fromText(const QString& text)
{
    QStringList lines;
    QString current;
    bool open = false; // a line has started and is not yet ended
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            lines.append(current);
            current.clear();
            open = false;
        } else {
            current.append(c);
            open = true;
        }
    }
    if (open)
        lines.append(current);

    ViewerDocument document;
    document.m_rows.reserve(lines.size());
    int id = 0;
    for (const QString& line : lines) {
        // The row field is 8-bit text: characters outside the code page become "?".
        const QString stored = Windows1252::decode(Windows1252::encode(line));
        document.m_rows.append(ViewerRow { id++, stored.left(kMaxLineLength) });
    }
    return document;
}

QStringList ViewerDocument::lines() const
{
    QStringList result;
    result.reserve(m_rows.size());
    for (const ViewerRow& row : m_rows)
        result.append(row.linha);
    return result;
}

ViewerLayout ViewerLayout::forFontSize(std::optional<int> f, int lastIndex)
{
    ViewerLayout layout;
    if (f) {
        layout.fontPointSize = *f;
        layout.bandHeightPx = *f > std::numeric_limits<int>::max() - 4 ? *f : *f + 4;
        // Rounded to whole millimetres through the number mask "0", as every
        // whole-number text of the system is made.
        const QString text = FormatNumber(QStringLiteral("0"), *f * 0.4 * lastIndex, RegionalSettings {});
        layout.pageLengthMm = ReadWholeNumber(text).value_or(lastIndex * 14);
    } else {
        layout.pageLengthMm = lastIndex * 14;
    }
    // A page must hold at least one band between its margins, or nothing
    // could ever be laid out on it.
    const double oneBand = 2 * layout.marginMm + std::max(layout.bandHeightPx, 1) * kMmPerPixel;
    if (layout.pageLengthMm < oneBand)
        layout.pageLengthMm = oneBand;
    return layout;
}

std::optional<int> ViewerLayout::readFontSize(const QString& fontSettingsPath, const SettingsNotice& notice)
{
    LineList list;
    try {
        if (!list.load(fontSettingsPath, notice))
            return std::nullopt;
    } catch (const FileError&) {
        return std::nullopt;
    }
    if (list.count() == 0)
        return std::nullopt;
    // A size out of range would give an unreadable preview (or bands of
    // thousands of pixels): the viewer takes its own defaults instead.
    return ReadPointSize(
        list.line(0), QString::fromLatin1(SettingsFolder::kFontSettings), 0, kDefaultFontSize, notice);
}

ViewerLayout ViewerLayout::fromFontSettings(
    const QString& fontSettingsPath, int lastIndex, const SettingsNotice& notice)
{
    return forFontSize(readFontSize(fontSettingsPath, notice), lastIndex);
}

ViewerLayout ViewerLayout::fromSettingsFolder(int lastIndex, const SettingsNotice& notice)
{
    return fromFontSettings(
        SettingsFolder::file(QString::fromLatin1(SettingsFolder::kFontSettings)), lastIndex, notice);
}
