#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "config/FallbackSettings.h"

namespace {

class FallbackSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path() const { return m_dir.filePath(QStringLiteral("Reserva.INI")); }

    void write(const QByteArray& bytes) const
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    QTemporaryDir m_dir;
};

} // namespace

// Without the file, or with empty lines, no slot has a fallback: the relay
// behaves as it always did.
TEST_F(FallbackSettingsTest, MissingOrEmptyMeansNoFallback)
{
    FallbackSettingsFile file(path());
    FallbackSettings s = file.read();
    EXPECT_FALSE(s.any());
    EXPECT_EQ(s.seconds, FallbackSettings::kDefaultSeconds);
    write("\r\n\r\n\r\n");
    s = file.read();
    EXPECT_FALSE(s.any());
    EXPECT_EQ(s.seconds, 60);
    for (int slot = 0; slot <= 9; ++slot)
        EXPECT_TRUE(s.printer(slot).isEmpty()) << slot;
}

// The lines as they are read: the seconds on line 0, slots 1 to 5 on lines 1
// to 5; refused values take the default (seconds) or no fallback (a printer
// name longer than any queue's), each told once with the file and line.
TEST_F(FallbackSettingsTest, ReadsLinesAndRefusesAbsurdValues)
{
    const QString longName(200, QLatin1Char('x'));
    struct Case {
        QByteArray file;
        int seconds;
        QString slot1;
        QString slot5;
        QString notice; // empty: none
    };
    const Case cases[] = {
        { "90\r\nZelborRaw\r\n\r\n\r\n\r\n Balcao \r\n", 90, "ZelborRaw", "Balcao", {} },
        { "10\nA\n", 10, "A", {}, {} },
        { "3600\n", 3600, {}, {}, {} },
        { "9\nA\n", 60, "A", {}, "Reserva.INI, linha 1: tempo de espera \"9\" fora do intervalo de 10 a 3600 segundos; usados 60 segundos" },
        { "3601\nA\n", 60, "A", {}, "Reserva.INI, linha 1: tempo de espera \"3601\" fora do intervalo de 10 a 3600 segundos; usados 60 segundos" },
        { "-5\nA\n", 60, "A", {}, "Reserva.INI, linha 1: tempo de espera \"-5\" fora do intervalo de 10 a 3600 segundos; usados 60 segundos" },
        { "um minuto\nA\n", 60, "A", {}, "Reserva.INI, linha 1: tempo de espera \"um minuto\" fora do intervalo de 10 a 3600 segundos; usados 60 segundos" },
        { "99999999999999999999\n", 60, {}, {}, "Reserva.INI, linha 1: tempo de espera \"99999999999999999999\" fora do intervalo de 10 a 3600 segundos; usados 60 segundos" },
        { "60\n" + longName.toLatin1() + "\n", 60, {}, {}, "Reserva.INI, linha 2: nome de impressora com 200 caracteres, mais que os 127 de uma fila de impressão; a impressora 1 fica sem reserva" },
    };
    for (const Case& c : cases) {
        write(c.file);
        FallbackSettingsFile file(path());
        QStringList notices;
        const FallbackSettings s = file.read([&](const QString& m) { notices.append(m); });
        EXPECT_EQ(s.seconds, c.seconds) << c.file.constData();
        EXPECT_EQ(s.printer(1), c.slot1) << c.file.constData();
        EXPECT_EQ(s.printer(5), c.slot5) << c.file.constData();
        EXPECT_EQ(notices, c.notice.isEmpty() ? QStringList() : QStringList { c.notice }) << c.file.constData();
        // Read every cycle: an unchanged file tells nothing again.
        notices.clear();
        file.read([&](const QString& m) { notices.append(m); });
        EXPECT_TRUE(notices.isEmpty()) << c.file.constData();
    }
}

// What the window saves reads back the same; a file taken away takes the
// fallbacks with it.
TEST_F(FallbackSettingsTest, SavedReadsBackAndRemovedFileMeansNone)
{
    FallbackSettings s;
    s.seconds = 45;
    s.setPrinter(1, QStringLiteral("ZelborRaw"));
    s.setPrinter(5, QStringLiteral("Cozinha Fria"));
    s.setPrinter(6, QStringLiteral("ignored"));
    FallbackSettingsFile writer(path());
    writer.save(s);
    FallbackSettingsFile reader(path());
    const FallbackSettings back = reader.read();
    EXPECT_EQ(back.seconds, 45);
    EXPECT_EQ(back.printers, s.printers);
    EXPECT_TRUE(back.printer(6).isEmpty());
    ASSERT_TRUE(QFile::remove(path()));
    EXPECT_FALSE(reader.read().any());
}
