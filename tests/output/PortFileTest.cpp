#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "output/OutputChannels.h"
#include "output/PortFile.h"

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return file.readAll();
}

// The message of the OutputError the call throws, or "<no error>".
template <typename F> QString errorOf(F&& call)
{
    try {
        call();
    } catch (const OutputError& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("<no error>");
}

class PortFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }
};

TEST_F(PortFileTest, WritesWindows1252LinesEachEndedByCrLf)
{
    ASSERT_TRUE(dir.isValid());
    const QString file = path(QStringLiteral("LPT1.txt"));
    PrintToPort(file,
        { QStringLiteral("Mesa: 12"), QStringLiteral("  Pão de queijo à moda   "), QString(),
            QStringLiteral("Ação €5 — ok") });

    const QByteArray expected = QByteArray("Mesa: 12\r\n") + "  P\xE3o de queijo \xE0 moda   \r\n" + "\r\n"
        + "A\xE7\xE3o \x80"
          "5 \x97 ok\r\n";
    EXPECT_EQ(readAll(file), expected);
}

TEST_F(PortFileTest, NoLinesMakesAnEmptyFile)
{
    ASSERT_TRUE(dir.isValid());
    const QString file = path(QStringLiteral("empty.txt"));
    PrintToPort(file, {});
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(readAll(file), QByteArray());
}

TEST_F(PortFileTest, ReplacesTheContentOfAnExistingFile)
{
    ASSERT_TRUE(dir.isValid());
    const QString file = path(QStringLiteral("port.txt"));
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an earlier ticket that was much longer than the new one\r\nsecond line\r\n");
    }
    PrintToPort(file, { QStringLiteral("novo") });
    EXPECT_EQ(readAll(file), QByteArray("novo\r\n"));
}

TEST_F(PortFileTest, PathsThatCannotBeWrittenThrowNamingThePath)
{
    ASSERT_TRUE(dir.isValid());
    const QString missingFolder = path(QStringLiteral("no-such-folder/port.txt"));
    const QString folder = dir.path();

    const QString missing = errorOf([&] { PrintToPort(missingFolder, { QStringLiteral("x") }); });
    EXPECT_TRUE(missing.contains(missingFolder)) << missing.toStdString();
    EXPECT_FALSE(QFile::exists(missingFolder));

    // A folder cannot be opened as a file.
    const QString isFolder = errorOf([&] { PrintToPort(folder, { QStringLiteral("x") }); });
    EXPECT_TRUE(isFolder.contains(folder)) << isFolder.toStdString();

    const QString empty = errorOf([] { PrintToPort(QString(), { QStringLiteral("x") }); });
    EXPECT_NE(empty, QStringLiteral("<no error>"));
    EXPECT_FALSE(empty.isEmpty());
}

TEST_F(PortFileTest, AWriteTheDeviceRefusesThrows)
{
    // /dev/full opens but refuses every write (no space left on the device),
    // as a full share or a port that went away would.
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full on this system";
    const QString error = errorOf([] { PrintToPort(QStringLiteral("/dev/full"), { QStringLiteral("x") }); });
    EXPECT_TRUE(error.contains(QStringLiteral("/dev/full"))) << error.toStdString();
}

} // namespace
