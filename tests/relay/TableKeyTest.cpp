#include <gtest/gtest.h>

#include "relay/TableKey.h"

// The account number as the tablets key it: cleaned, then six digits with
// leading zeros when it reads as a number under the regional settings, else
// the cleaned text without surrounding blanks.
TEST(TableKey, NumbersGetSixDigitsOtherTextsAreCleanedAndTrimmed)
{
    struct Case {
        QString account;
        QString key;
    };
    const QList<Case> cases = {
        { QStringLiteral("12"), QStringLiteral("000012") },
        { QStringLiteral("0"), QStringLiteral("000000") },
        { QStringLiteral("000012"), QStringLiteral("000012") },
        { QStringLiteral("1234567"), QStringLiteral("1234567") }, // longer numbers stay whole
        { QStringLiteral(" 12 "), QStringLiteral("000012") },
        { QStringLiteral("\t7\t"), QStringLiteral("000007") },
        { QStringLiteral("12,5"), QStringLiteral("000013") }, // halves away from zero
        { QStringLiteral("12,4"), QStringLiteral("000012") },
        { QStringLiteral("-3"), QStringLiteral("-000003") },
        { QStringLiteral("1e3"), QStringLiteral("001000") },
        { QStringLiteral("1.5"), QStringLiteral("1.5") }, // a point is no decimal separator here
        { QStringLiteral("A12"), QStringLiteral("A12") },
        { QStringLiteral(" B 7 "), QStringLiteral("B 7") },
        { QStringLiteral("bar'1"), QStringLiteral("bar.1") },
        { QStringLiteral("A\u00E7a\u00ED 2"), QStringLiteral("Acai 2") },
        { QString(), QString() },
        { QStringLiteral("   "), QString() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.account.toStdString());
        EXPECT_EQ(TableKey(c.account, RegionalSettings::brazilian()), c.key);
    }

    // The regional settings decide what reads as a number.
    RegionalSettings point = RegionalSettings::brazilian();
    point.decimalSeparator = QLatin1Char('.');
    EXPECT_EQ(TableKey(QStringLiteral("1.5"), point), QStringLiteral("000002"));
    EXPECT_EQ(TableKey(QStringLiteral("12,5"), point), QStringLiteral("12,5"));
}
