#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "config/SupportLog.h"

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Every text comes back as written, one record a line, whatever it holds.
TEST(SupportLog, RecordsReadBackAsWrittenOneLineEach)
{
    QTemporaryDir dir;
    QDateTime now(QDate(2024, 5, 1), QTime(20, 15, 3, 120));
    SupportLog log(dir.path(), [&] { return now; });
    const QStringList texts
        = { QStringLiteral("simples"), QStringLiteral("duas linhas\n    motivo: a fila está parada"),
              QStringLiteral("barra \\n não é quebra"), QStringLiteral("fim com barra \\"),
              QStringLiteral("CR LF\r\nno meio"), QString(), QStringLiteral("[colchetes] e acentos: ção") };
    for (const QString& text : texts)
        log.write(LogKind::kNotice, text);

    const QByteArray bytes = fileBytes(dir.filePath(QStringLiteral("registro/zelbor-tablet-2024-05-01.log")));
    EXPECT_EQ(bytes.count('\n'), texts.size());
    EXPECT_TRUE(bytes.startsWith("2024-05-01 20:15:03.120 [aviso] simples\n")) << bytes.constData();

    const QList<SupportLog::Record> records = log.records(QDate(2024, 5, 1));
    ASSERT_EQ(records.size(), texts.size());
    for (qsizetype i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(records[i].text, texts[i]);
        EXPECT_EQ(records[i].kind, LogKind::kNotice);
        EXPECT_EQ(records[i].when, now);
    }
    EXPECT_TRUE(log.records(QDate(2024, 5, 2)).isEmpty());
}

// The password never reaches the file, whatever the letter case.
TEST(SupportLog, SecretsAreBlanked)
{
    QTemporaryDir dir;
    SupportLog log(dir.path());
    log.addSecret(QStringLiteral("quillbarn"));
    log.write(LogKind::kDatabase, QStringLiteral("attach user SYSDBA password quillbarn / QuillBarn failed"));
    const QByteArray bytes = fileBytes(log.fileOf(QDate::currentDate()));
    EXPECT_FALSE(bytes.toLower().contains("quillbarn")) << bytes.constData();
    EXPECT_TRUE(bytes.contains("password *** / *** failed")) << bytes.constData();
}

// A file a day; files more than thirty days old go at the first record of a
// day. A line cut by a crash is skipped when read back.
TEST(SupportLog, OneFileADayKeptThirtyDays)
{
    QTemporaryDir dir;
    QDateTime now(QDate(2024, 5, 1), QTime(23, 59, 59));
    SupportLog log(dir.path(), [&] { return now; });
    QDir().mkpath(log.folder());
    for (int back : { 30, 31, 45 }) {
        QFile old(log.fileOf(QDate(2024, 5, 2).addDays(-back)));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("2024-03-01 10:00:00.000 [inicio] antigo\n2024-03-01 10:00:01.000 [ciclo] cor");
    }
    QFile other(QDir(log.folder()).filePath(QStringLiteral("notas.txt")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();

    log.write(LogKind::kStart, QStringLiteral("noite"));
    now = now.addSecs(2); // past midnight
    log.write(LogKind::kStop, QStringLiteral("madrugada"));

    EXPECT_EQ(log.records(QDate(2024, 5, 1)).size(), 1);
    ASSERT_EQ(log.records(QDate(2024, 5, 2)).size(), 1);
    EXPECT_EQ(log.records(QDate(2024, 5, 2))[0].text, QStringLiteral("madrugada"));
    EXPECT_TRUE(QFile::exists(log.fileOf(QDate(2024, 5, 2).addDays(-30))));
    EXPECT_EQ(log.records(QDate(2024, 5, 2).addDays(-30)).size(), 1); // the cut line is skipped
    EXPECT_FALSE(QFile::exists(log.fileOf(QDate(2024, 5, 2).addDays(-31))));
    EXPECT_FALSE(QFile::exists(log.fileOf(QDate(2024, 5, 2).addDays(-45))));
    EXPECT_TRUE(other.exists());
}

// A log that cannot be written is no reason to stop: the record is lost.
TEST(SupportLog, UnwritableFolderDoesNotThrow)
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("registro")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    SupportLog log(dir.path());
    EXPECT_NO_THROW(log.write(LogKind::kStart, QStringLiteral("x")));
    EXPECT_TRUE(log.records(QDate::currentDate()).isEmpty());
}
