#pragma once

#include <QChar>
#include <QDateTime>
#include <QString>

// The machine's regional number, date and time settings, handed as one value to
// everything that formats or reads numbers and dates. The program takes them
// from the system locale; tests fix them to Brazilian Portuguese.
struct RegionalSettings {
    QChar decimalSeparator = QLatin1Char(',');
    QString shortDateFormat = QStringLiteral("dd/MM/yyyy"); // Qt date format
    QString longTimeFormat = QStringLiteral("HH:mm:ss"); // Qt time format

    static RegionalSettings system();
    static RegionalSettings brazilian();

    QString dateText(const QDate& date) const;
    QString timeText(const QTime& time) const;
    // The default date-and-time text: short date, one blank, long time.
    QString dateTimeText(const QDateTime& moment) const;
};
