#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QStringList>

#include "config/LineList.h"

// The document of the print viewer: one row per line of the text it was given,
// each row holding the line (8-bit text, at most 120 characters) and its index.
struct ViewerRow {
    int id = 0;
    QString linha;
};

class ViewerDocument {
public:
    static constexpr int kMaxLineLength = 120;

    // Splits the text into lines (CR LF, LF or a lone CR end a line; a final
    // line break does not start another line), cuts each to 120 characters and
    // reduces it to what Windows-1252 can hold, numbering the rows from 0.
    static ViewerDocument fromText(const QString& text);

    const QList<ViewerRow>& rows() const { return m_rows; }
    int rowCount() const { return static_cast<int>(m_rows.size()); }
    // The index of the last row; 0 for an empty document.
    int lastIndex() const { return m_rows.isEmpty() ? 0 : m_rows.size() - 1; }
    // The rows' texts in row order.
    QStringList lines() const;

private:
    QList<ViewerRow> m_rows;
};

// The page and band settings of the viewer's report for one document.
struct ViewerLayout {
    static constexpr int kDefaultFontSize = 9;
    static constexpr int kDefaultBandHeightPx = 14;
    static constexpr double kPageWidthMm = 219.87;
    static constexpr double kMarginMm = 3.0;
    // Band heights are screen pixels of 96 per inch.
    static constexpr double kMmPerPixel = 25.4 / 96.0;

    int fontPointSize = kDefaultFontSize;
    int bandHeightPx = kDefaultBandHeightPx;
    double pageWidthMm = kPageWidthMm;
    double marginMm = kMarginMm;
    double pageLengthMm = 9.0;

    // The layout for a document whose last row has index lastIndex, from the
    // point size f of the font settings (none when missing or not a whole
    // number): text f points, bands f + 4 pixels, page f x 0.4 x last mm
    // rounded to whole millimetres; else 9 points, 14 pixels, last x 14 mm.
    // A page too short for one band within its margins (a document of one line
    // or none gives 0 mm) is lengthened to hold exactly one band.
    static ViewerLayout forFontSize(std::optional<int> f, int lastIndex);

    // The point size of a font settings file: its first line as a whole
    // number from 4 to 72; none when the file is missing, unreadable or the
    // line does not convert, or when it is a size out of that range, which is
    // told through notice (naming the file and line).
    static std::optional<int> readFontSize(
        const QString& fontSettingsPath, const SettingsNotice& notice = {});

    // forFontSize with the size read from the given file, or from fonte.INI
    // of the settings folder.
    static ViewerLayout fromFontSettings(
        const QString& fontSettingsPath, int lastIndex, const SettingsNotice& notice = {});
    static ViewerLayout fromSettingsFolder(int lastIndex, const SettingsNotice& notice = {});

    double bandHeightMm() const { return bandHeightPx * kMmPerPixel; }
};
