/*
 * Checks SettingsFileBytes::read, which reads a file only when, after following links, it is a
 * regular file no larger than kMaxSettingsFileBytes. It reports Read with the bytes and owner id,
 * Missing for an absent file, a broken link or a folder, and Refused with a reason for anything
 * else. A regular file that fails while being read throws FileError instead. The last test feeds
 * refused files to LineList::load and refresh, which keep the earlier lines or fall back to
 * defaults and send one notice naming the file.
 */
#include <chrono>
#include <future>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "config/FileError.h"
#include "config/LineList.h"
#include "config/SettingsFileBytes.h"

using namespace std::chrono_literals;
using Status = SettingsFileBytes::Status;

namespace {

class SettingsFileBytesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Truncate lets a second call on the same name replace its content; the full path is returned
    // so the call can sit inside a case table.
    QString write(const QString& name, const QByteArray& bytes) const
    {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path(name);
    }

    // A file of the size that takes no disk (a hole), as quick to make at
    // 100 MB as at 1 byte.
    QString sized(const QString& name, qint64 size) const
    {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        EXPECT_TRUE(f.resize(size));
        return path(name);
    }

    // A named pipe with no writer: opening it for reading blocks until a writer appears, which is
    // what the reader under test must not wait for.
    QString fifo(const QString& name) const
    {
        EXPECT_EQ(::mkfifo(QFile::encodeName(path(name)).constData(), 0600), 0);
        return path(name);
    }

    // A symbolic link whose target need not exist, so broken links and a link to itself can be
    // made.
    QString link(const QString& name, const QString& target) const
    {
        EXPECT_TRUE(QFile::link(target, path(name)));
        return path(name);
    }

    QTemporaryDir m_dir;
};

// The resident memory of this process, in kB.
long residentKb()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

TEST_F(SettingsFileBytesTest, OnlyRegularFilesUpToTheLimitAreRead)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("pasta.INI")));
    // Links are followed: a link to a regular file reads its bytes, a link to a device is refused,
    // and a link to itself is refused rather than missing. A file of exactly kMaxSettingsFileBytes
    // is read and one byte more is refused, so the limit is inclusive.
    struct {
        QString path;
        Status status;
        qint64 size;
    } cases[] = {
        { write(QStringLiteral("fonte.INI"), "9\r\n"), Status::Read, 3 },
        { link(QStringLiteral("link.INI"), path(QStringLiteral("fonte.INI"))), Status::Read, 3 },
        { write(QStringLiteral("vazio.INI"), QByteArray()), Status::Read, 0 },
        { sized(QStringLiteral("limite.INI"), kMaxSettingsFileBytes), Status::Read, kMaxSettingsFileBytes },
        { sized(QStringLiteral("um-a-mais.INI"), kMaxSettingsFileBytes + 1), Status::Refused, -1 },
        { sized(QStringLiteral("100MB.INI"), 100LL * 1024 * 1024), Status::Refused, -1 },
        { fifo(QStringLiteral("pipe.INI")), Status::Refused, -1 },
        { link(QStringLiteral("zero.INI"), QStringLiteral("/dev/zero")), Status::Refused, -1 },
        { link(QStringLiteral("tty.INI"), QStringLiteral("/dev/tty")), Status::Refused, -1 },
        { link(QStringLiteral("circulo.INI"), path(QStringLiteral("circulo.INI"))), Status::Refused, -1 },
        { path(QStringLiteral("nao-existe.INI")), Status::Missing, -1 },
        { link(QStringLiteral("quebrado.INI"), path(QStringLiteral("nao-existe.INI"))), Status::Missing, -1 },
        { path(QStringLiteral("pasta.INI")), Status::Missing, -1 },
    };
    for (const auto& c : cases) {
        const SettingsFileBytes file = SettingsFileBytes::read(c.path);
        EXPECT_EQ(file.status, c.status) << c.path.toStdString();
        // The size is checked only for Read; every other status must come with empty bytes.
        if (c.status == Status::Read)
            EXPECT_EQ(file.bytes.size(), c.size) << c.path.toStdString();
        else
            EXPECT_TRUE(file.bytes.isEmpty()) << c.path.toStdString();
        // The refusal text is non-empty exactly when the status is Refused.
        EXPECT_EQ(file.refusal.isEmpty(), c.status != Status::Refused) << c.path.toStdString();
    }

    EXPECT_EQ(SettingsFileBytes::read(path(QStringLiteral("pipe.INI"))).refusal,
        QStringLiteral("não é um arquivo comum"));
    // 100 × 1024 × 1024 gives 104857600; the reason sets that size against the 1048576 limit.
    EXPECT_EQ(SettingsFileBytes::read(path(QStringLiteral("100MB.INI"))).refusal,
        QStringLiteral("tem 104857600 bytes, mais que o limite de 1048576"));
    const SettingsFileBytes own = SettingsFileBytes::read(path(QStringLiteral("fonte.INI")));
    // The test made this file, so its owner is the effective user of this process.
    EXPECT_EQ(own.ownerId, ::geteuid());
}

// A pipe with no writer, and a link to a device that never ends, are refused
// at once and without reading: the reader neither waits nor grows.
TEST_F(SettingsFileBytesTest, PipeAndEndlessDeviceNeitherBlockNorFillMemory)
{
    const QString pipe = fifo(QStringLiteral("fonte.INI"));
    const QString zero = link(QStringLiteral("setup.INI"), QStringLiteral("/dev/zero"));
    const long before = residentKb();
    for (const QString& p : { pipe, zero }) {
        // The read runs on its own thread so that a blocked read can be timed out after 5 seconds
        // instead of hanging the test.
        auto reading = std::async(std::launch::async, [p] { return SettingsFileBytes::read(p).status; });
        if (reading.wait_for(5s) != std::future_status::ready) {
            // Lets a reader stuck on the pipe go, so that the test ends.
            const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
            FAIL() << p.toStdString() << " held the reader up";
        }
        EXPECT_EQ(reading.get(), Status::Refused) << p.toStdString();
    }
    // 10 × 1024 kB is 10 MB: refusing /dev/zero must not have raised the peak by that much.
    EXPECT_LT(residentKb() - before, 10 * 1024);
}

TEST_F(SettingsFileBytesTest, RegularFileThatCannotBeReadThrows)
{
    // Reading this kernel file fails at the first byte even for root.
    if (!QFile::exists(QStringLiteral("/proc/self/mem")))
        GTEST_SKIP() << "no /proc";
    // A read failure on a regular file is thrown as an error, not reported as a refusal.
    EXPECT_THROW(SettingsFileBytes::read(QStringLiteral("/proc/self/mem")), FileError);
}

TEST_F(SettingsFileBytesTest, NoticeNamesTheFileAsItIsInTheFolder)
{
    // The notice is led by the file name alone, as found in the folder, not by its full path.
    EXPECT_EQ(SettingsFileNotice(path(QStringLiteral("Setup.ini")), QStringLiteral("texto")),
        QStringLiteral("Setup.ini: texto"));
}

// What a reader of settings lines does with a refused file: the lines read
// before stay and count, or, with none, the reader's defaults apply; either
// way the operator is told which file was refused and why.
TEST_F(SettingsFileBytesTest, RefusedFileKeepsTheLinesReadBeforeAndIsTold)
{
    const QString p = write(QStringLiteral("fonte.INI"), "9\r\n");
    QStringList notices;
    const SettingsNotice notice = [&](const QString& n) { notices.append(n); };

    struct {
        const char* what;
        std::function<void()> replace;
    } cases[] = {
        { "pipe",
            [&] {
                ASSERT_TRUE(QFile::remove(p));
                fifo(QStringLiteral("fonte.INI"));
            } },
        { "link to /dev/zero",
            [&] {
                ASSERT_TRUE(QFile::remove(p));
                link(QStringLiteral("fonte.INI"), QStringLiteral("/dev/zero"));
            } },
        { "100 MB",
            [&] {
                ASSERT_TRUE(QFile::remove(p));
                sized(QStringLiteral("fonte.INI"), 100LL * 1024 * 1024);
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // On the first pass this removes the file written above; later passes find it already
        // removed, so write makes a plain file again.
        ASSERT_TRUE(!QFile::exists(p) || QFile::remove(p));
        write(QStringLiteral("fonte.INI"), "9\r\n");
        LineList list;
        // The good file is loaded first, so the list holds the single line "9" before the file is
        // replaced.
        ASSERT_TRUE(list.load(p, notice));
        c.replace();
        notices.clear();
        // refresh of a refused file returns true and keeps the line read before.
        EXPECT_TRUE(list.refresh(p, notice));
        EXPECT_EQ(list.lines(), QStringList { QStringLiteral("9") });
        ASSERT_EQ(notices.size(), 1);
        EXPECT_TRUE(notices[0].startsWith(QStringLiteral("fonte.INI: "))) << notices[0].toStdString();
        EXPECT_TRUE(notices[0].endsWith(QStringLiteral("; arquivo ignorado, valem os valores lidos antes")))
            << notices[0].toStdString();

        // Never read: nothing to use, the defaults apply.
        LineList fresh;
        notices.clear();
        // A list that never read anything gets false from load and stays empty.
        EXPECT_FALSE(fresh.load(p, notice));
        EXPECT_EQ(fresh.count(), 0);
        ASSERT_EQ(notices.size(), 1);
        EXPECT_TRUE(notices[0].endsWith(QStringLiteral("; arquivo ignorado, valem os valores padrão")))
            << notices[0].toStdString();
        ASSERT_TRUE(QFile::remove(p));
    }
}
