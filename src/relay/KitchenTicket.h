#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "config/LineList.h"
#include "text/RegionalSettings.h"

// One pending item as the kitchen ticket prints it.
struct TicketItem {
    double quant = 0;
    QString codigo;
    QString nomep;
    QString texto;
};

// Everything one kitchen ticket is made of: the table, the waiter, the items in
// the order they were selected, the establishment's name, the text of the feed
// field ("Linhas após impressao") and the moment the ticket is printed.
struct KitchenTicketInput {
    QString tableKey;
    QString waiterName;
    QList<TicketItem> items;
    QString establishmentName;
    QString feedLinesText;
    QDateTime now;
};

// The lines of a kitchen ticket: header, one block per item (equal items are
// never merged), closing rule and feed lines. Laid out for 37 columns.
QStringList BuildKitchenTicket(const KitchenTicketInput& in, const RegionalSettings& rs);

// The point size of kitchen ticket text: line 13 of the printer settings when it
// is a whole number from 4 to 72, else 7. A whole number out of that range is
// told through notice, naming the file and line.
int KitchenFontSize(const LineList& printerSettings, const SettingsNotice& notice = {});

// The establishment's name centred as tickets and bills print it: 18 minus half
// its trimmed length (halves rounded up) leading blanks, none when that is zero
// or less, then the name as stored, its own blanks included.
QString CentredEstablishmentName(const QString& name);

// The complement lines of an item: none for a blank complement or one that is
// exactly "** Sem complemento **" once trimmed; otherwise the cleaned text in
// pieces of at most 34 characters, blanks at each cut dropped, nothing after
// character 289.
QStringList ComplementLines(const QString& texto);
