/*
 * Tests ReadEstablishmentName, which returns the first line of empresa.INI in the settings folder.
 * Leading and trailing blanks are kept. A missing file, an empty file or a folder of that name
 * gives an empty name. A longer name is cut to 40 characters, and the optional callback is told of
 * the cut. A file above the size limit is not read at all. Every case gets its own temporary
 * folder under SettingsFolderGuard, so no file carries over between cases.
 */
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
        // An empty but present QByteArray still creates the file, which separates the "empty file"
        // case from the "no file" case.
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

TEST(EstablishmentName, CutToFortyCharactersAndTold)
{
    // Forty characters, blanks at both ends included; the assertion guards the literal's length.
    const QString forty = QStringLiteral("  Restaurante e Pizzaria Bom Sabor Ltda ");
    ASSERT_EQ(forty.size(), 40);
    const struct {
        const char* what;
        QString line;
        QString name;
        QStringList notices;
    } cases[] = {
        { "forty", forty, forty, {} },
        { "forty-one", forty + QStringLiteral("X"), forty,
            { QStringLiteral(
                "empresa.INI, linha 1: nome do estabelecimento com 41 caracteres; impressos só os "
                "primeiros 40") } },
        { "a million", QString(1000 * 1000, QLatin1Char('A')), QString(40, QLatin1Char('A')),
            { QStringLiteral(
                "empresa.INI, linha 1: nome do estabelecimento com 1000000 caracteres; impressos "
                "só os primeiros 40") } },
        // A file larger than any real settings file is not read at all.
        { "ten million", QString(10 * 1024 * 1024, QLatin1Char('A')), QString(),
            { QStringLiteral("empresa.INI: tem 10485769 bytes, mais que o limite de 1048576; arquivo "
                             "ignorado, valem os valores padrão") } },
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        testsupport::SettingsFolderGuard folder(dir.path());
        QFile f(dir.filePath(QStringLiteral("empresa.INI")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // toLatin1 writes one byte per character, and the line end plus the second line add 9
        // bytes. A million characters therefore make 1000009 bytes, under the 1048576 limit, so
        // that file is read and cut. 10*1024*1024 characters make 10485769 bytes, so that file is
        // refused whole.
        f.write(c.line.toLatin1() + "\r\nRua 1\r\n");
        f.close();
        QStringList notices;
        EXPECT_EQ(ReadEstablishmentName([&](const QString& n) { notices.append(n); }), c.name) << c.what;
        EXPECT_EQ(notices, c.notices) << c.what;
        // Without a notice the name is cut all the same.
        EXPECT_EQ(ReadEstablishmentName(), c.name) << c.what;
    }
}
