#include <gtest/gtest.h>

#include "text/Windows1252.h"

TEST(Windows1252, RoundTripsTheCodePage)
{
    const QString text = QString::fromUtf8("Açaí € 10,00 – “Pão” ÿ");
    const QByteArray bytes = Windows1252::encode(text);
    EXPECT_EQ(bytes,
        QByteArray("A\xE7"
                   "a\xED \x80 10,00 \x96 \x93P\xE3o\x94 \xFF"));
    EXPECT_EQ(Windows1252::decode(bytes), text);

    // Every byte decodes to one character and encodes back to itself.
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    const QString decoded = Windows1252::decode(all);
    ASSERT_EQ(decoded.size(), 256);
    EXPECT_EQ(decoded.at(0x80), QChar(0x20AC));
    EXPECT_EQ(decoded.at(0x81), QChar(0x0081));
    EXPECT_EQ(Windows1252::encode(decoded), all);
}

TEST(Windows1252, CharactersOutsideTheCodePageBecomeQuestionMarks)
{
    EXPECT_EQ(Windows1252::encode(QString::fromUtf8("a\u0107b")), QByteArray("a?b"));
    EXPECT_EQ(Windows1252::encode(QString::fromUtf8("\u65E5\u672C")), QByteArray("??"));
    // A character beyond the 16-bit range is one question mark, not two.
    EXPECT_EQ(Windows1252::encode(QString::fromUtf8("x\U0001F600y")), QByteArray("x?y"));
    // C1 controls that the code page maps to printable characters are not held.
    EXPECT_EQ(Windows1252::encode(QString(QChar(0x0080))), QByteArray("?"));
}
