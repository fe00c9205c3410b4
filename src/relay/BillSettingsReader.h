#pragma once

#include <QString>

#include "config/LineList.h"
#include "relay/ConferenceBill.h"
#include "text/RegionalSettings.h"

// Gathers the bill settings of each close request from the shop settings
// (setup.INI), the font settings (fonte.INI) and the request's people count.
//
// The shop settings are read afresh for every request when the file exists.
// When it does not, that request gets neither service fee nor cover charge,
// while labels, control code and footers keep the text of the last successful
// read (empty before the first). The font settings are read afresh every time,
// so a missing file always gives the size 7. "Afresh" means as the files are
// now: a file unchanged since the last request is not read again
// (LineList::refresh), so a large file costs its reading once.
//
// A file that is no regular file, or larger than kMaxSettingsFileBytes, is
// refused and told through notice: the request gets the values last read from
// that file, or, when none was read yet, what a missing file gives.
//
// Limits, each told through notice (naming file and line) when it applies:
// - the font size must be from 4 to 72 points, else the bill takes 7;
// - the service percentage and the cover charge must be less than a billion
//   in size (nine digits before the decimal separator), else they count as
//   not a number: no service fee, no cover charge;
// - the labels are cut to 36 characters, the width of the lines they head,
//   and the footers to 37, the width of the bill; the notice is given only
//   when the cut text is printed.
class BillSettingsReader {
public:
    static constexpr double kMaxAmount = 1e9;
    static constexpr int kMaxLabelLength = 36;
    static constexpr int kMaxFooterLength = 37;

    BillSettings forRequest(const QString& setupPath, const QString& fontePath,
        const QString& requestQuantText, const RegionalSettings& rs, const SettingsNotice& notice = {});

    // The same with the files of the settings folder.
    BillSettings forRequest(
        const QString& requestQuantText, const RegionalSettings& rs, const SettingsNotice& notice = {});

private:
    LineList m_setup;
    LineList m_font;
};
