#include "text/RegionalSettings.h"

#include <QLocale>

RegionalSettings RegionalSettings::system()
{
    const QLocale locale = QLocale::system();
    RegionalSettings rs;
    const QString separator = locale.decimalPoint();
    rs.decimalSeparator = separator.isEmpty() ? QLatin1Char('.') : separator.at(0);
    rs.shortDateFormat = locale.dateFormat(QLocale::ShortFormat);
    // Short date formats of some locales use two-digit years; the documents
    // want the full year as the deployed settings give it.
    if (!rs.shortDateFormat.contains(QLatin1String("yyyy")))
        rs.shortDateFormat.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    rs.longTimeFormat = locale.timeFormat(QLocale::LongFormat);
    // The long time format of Qt locales carries the time zone ("t"); the
    // documents print the clock time only.
    rs.longTimeFormat.remove(QLatin1Char('t'));
    rs.longTimeFormat = rs.longTimeFormat.trimmed();
    return rs;
}

RegionalSettings RegionalSettings::brazilian()
{
    return RegionalSettings {};
}

QString RegionalSettings::dateText(const QDate& date) const
{
    return QLocale::c().toString(date, shortDateFormat);
}

QString RegionalSettings::timeText(const QTime& time) const
{
    return QLocale::c().toString(time, longTimeFormat);
}

QString RegionalSettings::dateTimeText(const QDateTime& moment) const
{
    return dateText(moment.date()) + QLatin1Char(' ') + timeText(moment.time());
}
