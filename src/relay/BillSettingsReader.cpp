#include "relay/BillSettingsReader.h"

#include <cmath>

#include "config/PrinterSettings.h"
#include "config/SettingsFolder.h"
#include "config/WholeNumber.h"
#include "text/Formatting.h"

namespace {

const int kServiceLabelLine = 0;
const int kServiceLine = 1;
const int kCoverLine = 2;
const int kControlCodeLine = 8;
const int kFooter1Line = 10;
const int kFooter2Line = 11;
const int kCoverLabelLine = 22;
const int kFontSizeLine = 0;
const int kDefaultFontSize = 7;

QString SetupFileName()
{
    return QString::fromLatin1(SettingsFolder::kShopSettings);
}

// True when the text reads as a number whose value is zero, or does not read
// as a number at all.
bool ZeroOrNotANumber(const QString& text, const RegionalSettings& rs)
{
    const std::optional<double> value = ReadNumber(text, rs);
    return !value || *value == 0;
}

// True when the text is written as a number with a positive exponent that is
// too large for a double: it would read as infinite.
bool OverflowingNumber(const QString& text, const RegionalSettings& rs)
{
    const QString t = TrimText(text);
    const qsizetype e = t.indexOf(QLatin1Char('e'), 0, Qt::CaseInsensitive);
    if (e <= 0 || !ReadNumber(t.left(e), rs))
        return false;
    const QString exponent = t.mid(e + 1);
    if (exponent.startsWith(QLatin1Char('-')))
        return false;
    const QString digits = exponent.startsWith(QLatin1Char('+')) ? exponent.mid(1) : exponent;
    if (digits.isEmpty())
        return false;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// The amount a setup line gives, or none when it is not a number. A number of
// a billion or more in size would print with as many digits (or as infinite)
// on the bill: it is refused as not a number, and told.
std::optional<double> ReadAmount(const QString& text, const RegionalSettings& rs, int index,
    const QString& what, const SettingsNotice& notice)
{
    const std::optional<double> value = ReadNumber(text, rs);
    const bool tooLarge
        = value ? !(std::fabs(*value) < BillSettingsReader::kMaxAmount) : OverflowingNumber(text, rs);
    if (!tooLarge)
        return value;
    if (notice)
        notice(SettingsLineNotice(SetupFileName(), index,
            QStringLiteral("%1 %2 fora do limite de 999999999; tratado como não numérico")
                .arg(what, QuotedSettingsValue(TrimText(QuotedSettingsValue(text))))));
    return std::nullopt;
}

// A setup line printed on the bill, cut to the room it has; the cut is told
// only when the line is printed.
QString PrintedLine(const QString& text, int maxLength, int index, const QString& what, bool printed,
    const SettingsNotice& notice)
{
    return CutSettingsLine(
        text, maxLength, SetupFileName(), index, what, printed ? notice : SettingsNotice());
}

} // namespace

BillSettings BillSettingsReader::forRequest(const QString& setupPath, const QString& fontePath,
    const QString& requestQuantText, const RegionalSettings& rs, const SettingsNotice& notice)
{
    BillSettings s;

    // Without a shop settings file both texts stay empty, and empty text is
    // not a number: neither fee applies.
    std::optional<double> percent;
    if (m_setup.refresh(setupPath, notice)) {
        s.serviceText = m_setup.line(kServiceLine);
        percent
            = ReadAmount(s.serviceText, rs, kServiceLine, QStringLiteral("percentual de serviço"), notice);
        const std::optional<double> cover
            = ReadAmount(m_setup.line(kCoverLine), rs, kCoverLine, QStringLiteral("couvert"), notice);
        if (cover) {
            s.coverText = TrimText(FormatNumber(QStringLiteral("#0.00"), *cover, rs));
            s.coverPerPerson = *cover;
        } else {
            s.coverText = QStringLiteral("0") + rs.decimalSeparator + QStringLiteral("00");
        }
    }

    // The cover charge applies only when its rounded text is not zero; the
    // amount per person is the number as read, not rounded.
    if (ZeroOrNotANumber(s.coverText, rs))
        s.coverText = QStringLiteral("0");
    if (percent)
        s.servicePercent = *percent;
    else
        s.serviceText = QStringLiteral("0");

    s.peopleText = requestQuantText;
    if (ZeroOrNotANumber(s.peopleText, rs))
        s.peopleText = QStringLiteral("1");
    s.people = ReadNumber(s.peopleText, rs).value_or(1);

    const bool servicePrinted = s.serviceText != QLatin1String("0");
    const bool coverPrinted = s.coverText != QLatin1String("0");
    s.serviceLabel = PrintedLine(m_setup.line(kServiceLabelLine), kMaxLabelLength, kServiceLabelLine,
        QStringLiteral("rótulo da taxa de serviço"), servicePrinted, notice);
    s.coverLabel = PrintedLine(m_setup.line(kCoverLabelLine), kMaxLabelLength, kCoverLabelLine,
        QStringLiteral("rótulo do couvert"), coverPrinted, notice);
    s.controlCode = m_setup.line(kControlCodeLine);
    const QString footer1 = m_setup.line(kFooter1Line);
    const QString footer2 = m_setup.line(kFooter2Line);
    s.footer1 = PrintedLine(footer1, kMaxFooterLength, kFooter1Line, QStringLiteral("rodapé da conta"),
        !TrimText(footer1).isEmpty(), notice);
    s.footer2 = PrintedLine(footer2, kMaxFooterLength, kFooter2Line, QStringLiteral("rodapé da conta"),
        !TrimText(footer2).isEmpty(), notice);

    // A missing font settings file gives 7, whatever was read before.
    s.fontSize = kDefaultFontSize;
    if (m_font.refresh(fontePath, notice))
        s.fontSize = ReadPointSize(m_font.line(kFontSizeLine),
            QString::fromLatin1(SettingsFolder::kFontSettings), kFontSizeLine, kDefaultFontSize, notice)
                         .value_or(kDefaultFontSize);
    return s;
}

BillSettings BillSettingsReader::forRequest(
    const QString& requestQuantText, const RegionalSettings& rs, const SettingsNotice& notice)
{
    return forRequest(SettingsFolder::file(QString::fromLatin1(SettingsFolder::kShopSettings)),
        SettingsFolder::file(QString::fromLatin1(SettingsFolder::kFontSettings)), requestQuantText, rs,
        notice);
}
