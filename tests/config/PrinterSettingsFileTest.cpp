/*
 * Exercises PrinterSettingsFile against a settings file in a fresh temporary folder. save turns
 * PrinterSettings into exactly PrinterSettings::kLineCount CRLF lines in a fixed order, keeping
 * spaces and blanks as typed. load gives the settings back, or nothing when no regular file is
 * there. lines() holds what was last loaded or saved, so a failed load keeps the earlier lines and
 * a failed save still holds the new ones; writing keeps the encoding of the file read, and without
 * a path of its own the file is looked up in the settings folder on each use.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "config/FileError.h"
#include "config/PrinterSettingsFile.h"
#include "support/TestDatabases.h"

namespace {

// Each test gets its own temporary folder, removed with the fixture, so no test sees another's
// files.
class PrinterSettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path(const QString& name = QStringLiteral("ImpPalm.INI")) const { return m_dir.filePath(name); }

    // An ASSERT inside a void helper ends only the helper, not the test that called it.
    void write(const QByteArray& bytes, const QString& name = QStringLiteral("ImpPalm.INI")) const
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QByteArray read(const QString& name = QStringLiteral("ImpPalm.INI")) const
    {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }

    QTemporaryDir m_dir;
};

// Every field as a window holds it, blanks and odd texts included.
PrinterSettings typedSettings()
{
    PrinterSettings s;
    s.destination(1) = QStringLiteral(" Caixa ");
    s.destination(2) = QStringLiteral("Visualizar");
    s.destination(3) = QStringLiteral("Informar Porta");
    s.destination(4) = QStringLiteral("Monitor Cozinha");
    s.destination(5) = QStringLiteral("Cozinha Fria");
    s.feedLines = QStringLiteral("abc");
    s.groupItems = true;
    s.printerAddresses = { QStringLiteral("  10.0.0.5 "), QStringLiteral("PS2"), QString(), QString(),
        QStringLiteral("Edit27") };
    s.kitchenFontSize = QStringLiteral("8 ");
    s.portPaths = { QStringLiteral("/dev/usb/lp0"), QString(), QStringLiteral("\\\\srv\\Cozinha é"),
        QString(), QStringLiteral("  /tmp/p4") };
    return s;
}

const QByteArray kTypedBytes(" Caixa \r\nVisualizar\r\nabc\r\nabc\r\nInformar Porta\r\nMonitor Cozinha\r\n"
                             "Cozinha Fria\r\nS\r\n  10.0.0.5 \r\nPS2\r\n\r\n\r\nEdit27\r\n8 \r\n"
                             "/dev/usb/lp0\r\n\r\n\\\\srv\\Cozinha \xe9\r\n\r\n  /tmp/p4\r\n");

} // namespace

TEST_F(PrinterSettingsFileTest, SaveWritesTheNineteenLinesAsTyped)
{
    PrinterSettingsFile file(path());
    file.save(typedSettings());
    EXPECT_EQ(read(), kTypedBytes);
    EXPECT_EQ(file.lines().count(), PrinterSettings::kLineCount);

    PrinterSettings unticked = typedSettings();
    unticked.groupItems = false;
    file.save(unticked);
    EXPECT_EQ(file.lines().line(7), QStringLiteral("N"));
}

TEST_F(PrinterSettingsFileTest, LoadThenSaveGivesTheSameBytes)
{
    const QByteArray bytes("Caixa\r\nVisualizar\r\n5\r\n5\r\nMonitor Cozinha\r\nNao Imprimir\r\n"
                           "Informar Porta\r\nN\r\n10.0.0.5\r\n\r\n\r\n\r\n\r\n9\r\n/dev/lp0\r\n\r\n\r\n\r\n"
                           "/tmp/p\xe7\r\n");
    write(bytes);
    PrinterSettingsFile file(path());
    const std::optional<PrinterSettings> settings = file.load();
    ASSERT_TRUE(settings.has_value());
    EXPECT_EQ(settings->destination(4), QStringLiteral("Nao Imprimir"));
    EXPECT_EQ(settings->portPaths[4], QStringLiteral("/tmp/pç"));
    file.save(*settings);
    EXPECT_EQ(read(), bytes);
}

TEST_F(PrinterSettingsFileTest, MissingFileKeepsTheLinesHeld)
{
    write("Caixa\r\nVisualizar\r\n");
    PrinterSettingsFile file(path());
    // A two-line file still loads, so fewer lines than kLineCount are accepted.
    ASSERT_TRUE(file.load().has_value());
    ASSERT_TRUE(QFile::remove(path()));

    // The removed file gives no settings, yet the lines held from the earlier load stay.
    EXPECT_FALSE(file.load().has_value());
    EXPECT_EQ(file.lines().lines(), (QStringList { "Caixa", "Visualizar" }));

    // A folder of that name is no file either.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("ImpPalm.INI")));
    EXPECT_FALSE(file.load().has_value());
    EXPECT_EQ(file.lines().count(), 2);
}

TEST_F(PrinterSettingsFileTest, SaveKeepsTheEncodingOfTheFileRead)
{
    const struct {
        const char* what;
        QByteArray bytes; // "Caixa é" on line 0
        QByteArray mark;
    } cases[] = {
        { "Windows-1252", QByteArray("Caixa \xe9\r\n"), QByteArray() },
        { "UTF-8",
            QByteArray("\xEF\xBB\xBF"
                       "Caixa \xC3\xA9\r\n"),
            QByteArray("\xEF\xBB\xBF") },
        { "UTF-16LE",
            QByteArray("\xFF\xFE"
                       "C\0a\0i\0x\0a\0 \0\xe9\0\r\0\n\0",
                20),
            QByteArray("\xFF\xFE") },
    };
    // Each case overwrites the same file and uses a new PrinterSettingsFile, so the encoding comes
    // only from that case's own load.
    for (const auto& c : cases) {
        write(c.bytes);
        PrinterSettingsFile file(path());
        ASSERT_TRUE(file.load().has_value()) << c.what;
        PrinterSettings s;
        s.destination(1) = QStringLiteral("Caixa é");
        file.save(s);

        const QByteArray saved = read();
        EXPECT_TRUE(saved.startsWith(c.mark)) << c.what;
        LineList reread;
        // A separate LineList rereads the saved file, so the encoding is checked as found in the
        // bytes written, not as held by file.
        ASSERT_TRUE(reread.load(path()));
        EXPECT_EQ(reread.encoding(), file.lines().encoding()) << c.what;
        EXPECT_EQ(reread.line(0), QStringLiteral("Caixa é")) << c.what;
        EXPECT_EQ(reread.count(), PrinterSettings::kLineCount) << c.what;
    }
}

TEST_F(PrinterSettingsFileTest, UnwritableFileThrowsAndHoldsTheNewLines)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("ImpPalm.INI")));
    PrinterSettingsFile file(path());
    // A folder in the file's place makes save throw FileError, yet lines() already holds the new
    // lines, so they are set before the write is tried.
    EXPECT_THROW(file.save(typedSettings()), FileError);
    EXPECT_EQ(file.lines().line(0), QStringLiteral(" Caixa "));
    EXPECT_EQ(file.lines().count(), PrinterSettings::kLineCount);
}

// Without a path of its own the file is the settings folder's, looked up on
// every use: another folder, or a file whose name differs in letter case.
TEST_F(PrinterSettingsFileTest, DefaultFileIsTheSettingsFoldersOnEveryUse)
{
    // Built without a path, so path() is looked up anew in the settings folder on each call.
    PrinterSettingsFile file;
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    {
        testsupport::SettingsFolderGuard folder(m_dir.path());
        EXPECT_EQ(file.path(), path());
        // Once a file whose name differs only in letter case exists, path() resolves to that file.
        write("Caixa\r\n", QStringLiteral("impPalm.ini"));
        EXPECT_EQ(file.path(), path(QStringLiteral("impPalm.ini")));
        const std::optional<PrinterSettings> settings = file.load();
        ASSERT_TRUE(settings.has_value());
        EXPECT_EQ(settings->destination(1), QStringLiteral("Caixa"));
    }
    {
        testsupport::SettingsFolderGuard folder(other.path());
        EXPECT_EQ(file.path(), other.filePath(QStringLiteral("ImpPalm.INI")));
        // With no file in the other folder, load gives nothing, and save then creates the file
        // under the name as given.
        EXPECT_FALSE(file.load().has_value());
        file.save(PrinterSettings {});
        EXPECT_TRUE(QFile::exists(other.filePath(QStringLiteral("ImpPalm.INI"))));
    }
}
