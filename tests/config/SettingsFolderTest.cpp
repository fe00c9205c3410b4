/*
 * Checks that SettingsFolder::path comes from an environment variable, with a trailing slash
 * dropped, or from a fixed default when that variable is empty. It also checks that
 * SettingsFolder::file finds an existing file whatever its letter case, preferring an exact match,
 * and keeps the given name otherwise; on Windows only the fixed folder is checked.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include <gtest/gtest.h>

#include "config/SettingsFolder.h"

namespace {

// Points the settings folder at a folder of the test and restores the
// environment afterwards.
class FolderOverride {
public:
    // Keeps whether the variable was set and its old value, so the destructor can restore that
    // value or unset the variable again.
    explicit FolderOverride(const QByteArray& value)
        : m_had(qEnvironmentVariableIsSet("KAVRIN_DIR"))
        , m_old(qgetenv("KAVRIN_DIR"))
    {
        qputenv("KAVRIN_DIR", value);
    }
    ~FolderOverride()
    {
        if (m_had)
            qputenv("KAVRIN_DIR", m_old);
        else
            qunsetenv("KAVRIN_DIR");
    }

private:
    bool m_had;
    QByteArray m_old;
};

// Creates an empty file; on failure the ASSERT ends only this helper.
void touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
}

} // namespace

#ifndef Q_OS_WIN
TEST(SettingsFolder, FolderComesFromTheEnvironmentOrTheDefault)
{
    {
        // The trailing slash is dropped from the folder.
        FolderOverride env("/srv/bares/");
        EXPECT_EQ(SettingsFolder::path(), "/srv/bares");
    }
    {
        FolderOverride env("/srv/bares");
        EXPECT_EQ(SettingsFolder::path(), "/srv/bares");
        EXPECT_EQ(SettingsFolder::file("setup.INI"), "/srv/bares/setup.INI");
    }
    {
        // An empty value counts as unset, so the default folder applies.
        FolderOverride env("");
        EXPECT_EQ(SettingsFolder::path(), "/var/lib/kavrin/bares");
    }
}

TEST(SettingsFolder, FindsAnExistingFileWhateverItsLetterCase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The environment holds bytes, so the path is passed in the local 8-bit encoding.
    FolderOverride env(dir.path().toLocal8Bit());

    touch(dir.filePath("ImpPalm.INI"));
    EXPECT_EQ(SettingsFolder::file("impPalm.ini"), dir.path() + "/ImpPalm.INI");
    EXPECT_EQ(SettingsFolder::file(SettingsFolder::kPrinterSettings), dir.path() + "/ImpPalm.INI");

    // A file that is not there keeps the name as given.
    EXPECT_EQ(SettingsFolder::file("fonte.INI"), dir.path() + "/fonte.INI");

    // An exact match wins over one that differs in case.
    touch(dir.filePath("setup.ini"));
    touch(dir.filePath("setup.INI"));
    EXPECT_EQ(SettingsFolder::file("setup.INI"), dir.path() + "/setup.INI");
    EXPECT_EQ(SettingsFolder::file("setup.ini"), dir.path() + "/setup.ini");
}
#else
TEST(SettingsFolder, FixedFolderOnWindows)
{
    EXPECT_EQ(SettingsFolder::path(), "C:\\Kavrin\\Bares");
}
#endif
