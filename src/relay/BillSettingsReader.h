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
// so a missing file always gives the size 7.
class BillSettingsReader {
public:
    BillSettings forRequest(const QString& setupPath, const QString& fontePath,
        const QString& requestQuantText, const RegionalSettings& rs);

    // The same with the files of the settings folder.
    BillSettings forRequest(const QString& requestQuantText, const RegionalSettings& rs);

private:
    LineList m_setup;
};
