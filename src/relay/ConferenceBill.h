#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "text/RegionalSettings.h"

// One item row of a table as the bill reads it.
struct BillItem {
    QString codigo;
    QString nomep;
    double valor = 0; // unit price
    double quant = 0;
};

// The values of the table's header row; empty and zero when there is none.
struct BillHeader {
    QString hora; // opening time, as text
    double delivery = 0;
    double valor = 0; // amount already paid in advance or otherwise
};

// The shop, font and people settings of one close request, with bad values
// already replaced (see BillSettingsReader).
struct BillSettings {
    QString serviceLabel;
    QString serviceText; // "0": no service fee
    double servicePercent = 0;
    QString coverText; // "0": no cover charge
    double coverPerPerson = 0;
    QString coverLabel;
    QString controlCode;
    QString footer1;
    QString footer2;
    QString peopleText;
    double people = 1;
    int fontSize = 7;
};

struct BillInput {
    QString mesa;
    QString waiterName;
    BillHeader header;
    QList<BillItem> items;
    BillSettings settings;
    QString establishmentName;
    QDateTime now;
};

// A group of equal items: same trimmed code, name and price text.
struct BillGroup {
    QString index; // grouping key, cut to 60 characters
    QString codigo; // cut to 14 characters
    double quant = 0;
    double valor = 0;
    QString nomep; // cut to 30 characters
};

// The grouping key of an item: trimmed code, blank, name as read, blank, and
// the unit price right-aligned in 8 with two decimals.
QString BillGroupKey(const BillItem& item, const RegionalSettings& rs);

// Groups equal items, summing their quantities, in ascending key order (equal
// stored keys keep the order in which they were made). A key is stored cut to
// 60 characters, so an item with a longer key is never found again and makes a
// group of its own.
QList<BillGroup> GroupBillItems(const QList<BillItem>& items, const RegionalSettings& rs);

// The lines of a conference bill, the eight closing empty lines included.
QStringList BuildConferenceBill(const BillInput& in, const RegionalSettings& rs);

// The printer control line written before a bill: "1" gives the character 15,
// "2" the character 14, "3" the character 18; any other code gives an empty
// text, meaning no control line at all.
QString BillControlLine(const QString& controlCode);
