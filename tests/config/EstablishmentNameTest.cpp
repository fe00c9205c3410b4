#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "config/EstablishmentName.h"
#include "support/TestDatabases.h"

TEST(EstablishmentName, LineZeroAsReadOrEmpty)
{
    const struct {
        const char* what;
        std::optional<QByteArray> file; // empresa.INI; none: no file
        bool folder; // a folder of that name instead of a file
        QString name;
    } cases[] = {
        { "blanks kept", QByteArray("  Bar do Z\xe9  \r\nRua 1\r\n"), false,
            QStringLiteral("  Bar do Zé  ") },
        { "one line without end", QByteArray("Cantina"), false, QStringLiteral("Cantina") },
        { "empty file", QByteArray(), false, QString() },
        { "no file", std::nullopt, false, QString() },
        { "a folder", std::nullopt, true, QString() },
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        testsupport::SettingsFolderGuard folder(dir.path());
        if (c.file) {
            QFile f(dir.filePath(QStringLiteral("empresa.INI")));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(*c.file);
        }
        if (c.folder) {
            ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("empresa.INI")));
        }
        EXPECT_EQ(ReadEstablishmentName(), c.name) << c.what;
    }
}
