#include "relay/BillSettingsReader.h"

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
const int kDefaultFontSize = 7;

// True when the text reads as a number whose value is zero, or does not read
// as a number at all.
bool ZeroOrNotANumber(const QString& text, const RegionalSettings& rs)
{
    const std::optional<double> value = ReadNumber(text, rs);
    return !value || *value == 0;
}

} // namespace

BillSettings BillSettingsReader::forRequest(const QString& setupPath, const QString& fontePath,
    const QString& requestQuantText, const RegionalSettings& rs)
{
    BillSettings s;

    // Without a shop settings file both texts stay empty, and empty text is
    // not a number: neither fee applies.
    if (m_setup.load(setupPath)) {
        s.serviceText = m_setup.line(kServiceLine);
        const std::optional<double> cover = ReadNumber(m_setup.line(kCoverLine), rs);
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
    const std::optional<double> percent = ReadNumber(s.serviceText, rs);
    if (percent)
        s.servicePercent = *percent;
    else
        s.serviceText = QStringLiteral("0");

    s.peopleText = requestQuantText;
    if (ZeroOrNotANumber(s.peopleText, rs))
        s.peopleText = QStringLiteral("1");
    s.people = ReadNumber(s.peopleText, rs).value_or(1);

    s.serviceLabel = m_setup.line(kServiceLabelLine);
    s.coverLabel = m_setup.line(kCoverLabelLine);
    s.controlCode = m_setup.line(kControlCodeLine);
    s.footer1 = m_setup.line(kFooter1Line);
    s.footer2 = m_setup.line(kFooter2Line);

    LineList font;
    font.load(fontePath);
    s.fontSize = ReadWholeNumber(font.line(0)).value_or(kDefaultFontSize);
    return s;
}

BillSettings BillSettingsReader::forRequest(const QString& requestQuantText, const RegionalSettings& rs)
{
    return forRequest(SettingsFolder::file(QString::fromLatin1(SettingsFolder::kShopSettings)),
        SettingsFolder::file(QString::fromLatin1(SettingsFolder::kFontSettings)), requestQuantText, rs);
}
