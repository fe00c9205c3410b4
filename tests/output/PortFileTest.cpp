/*
 * Tests PrintToPort, which writes a list of lines to a path such as a printer port file. The tests
 * check the bytes that arrive, that old content is replaced, and the OutputError thrown for each
 * kind of path that cannot take the write. Each test works in the fixture's own QTemporaryDir. The
 * FIFO and socket cases go through errorWithin, which runs the write under RunAside with a
 * deadline, so a blocked open or write comes back as "<timeout>" instead of hanging the suite.
 * Failures are checked by the message naming the path and holding a fixed phrase.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "output/OutputChannels.h"
#include "output/PortFile.h"
#include "output/print/RunAside.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Returns a marker rather than an empty array when the file cannot be opened, so a missing file
// never compares equal to an expected empty result.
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
    // Each test gets its own folder, removed with the fixture, so files never pass from one test
    // to another. The tests assert isValid first because creating the folder can fail.
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }

    // A FIFO in the test folder, as a printer port nobody may be reading.
    QString fifo()
    {
        const QString name = path(QStringLiteral("porta.fifo"));
        // A second call in the same test would fail here, because the name already exists; the
        // failure is recorded and the name is still returned.
        EXPECT_EQ(::mkfifo(QFile::encodeName(name).constData(), 0600), 0);
        return name;
    }
};

// The OutputError of a write run aside with a deadline, so that a write that
// hangs fails the test instead of holding it: "<timeout>" when it did not end
// in time, "<no error>" when it succeeded.
QString errorWithin(const QString& path, const QStringList& lines, std::chrono::milliseconds deadline)
{
    try {
        RunAside([path, lines] { PrintToPort(path, lines); }, deadline, {}, "timeout");
    } catch (const OutputTimeout&) {
        return QStringLiteral("<timeout>");
    } catch (const OutputError& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("<no error>");
}

TEST_F(PortFileTest, WritesWindows1252LinesEachEndedByCrLf)
{
    ASSERT_TRUE(dir.isValid());
    const QString file = path(QStringLiteral("LPT1.txt"));
    PrintToPort(file,
        { QStringLiteral("Mesa: 12"), QStringLiteral("  Pão de queijo à moda   "), QString(),
            QStringLiteral("Ação €5 — ok") });

    // Every line, the empty one too, ends in CR LF, and leading and trailing blanks are kept. The
    // literal is split after the \x80 byte because a hex escape would otherwise swallow the
    // following '5'.
    const QByteArray expected = QByteArray("Mesa: 12\r\n") + "  P\xE3o de queijo \xE0 moda   \r\n" + "\r\n"
        + "A\xE7\xE3o \x80"
          "5 \x97 ok\r\n";
    EXPECT_EQ(readAll(file), expected);
}

TEST_F(PortFileTest, NoLinesMakesAnEmptyFile)
{
    ASSERT_TRUE(dir.isValid());
    const QString file = path(QStringLiteral("empty.txt"));
    // An empty list still creates the file, with no bytes at all, not even a line end.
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
        // The old content is longer than the new ticket, so a write that did not truncate would
        // leave its tail after "novo\r\n".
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

    // The parent folder does not exist: the message must name the path, and no file may be
    // created.
    const QString missing = errorOf([&] { PrintToPort(missingFolder, { QStringLiteral("x") }); });
    EXPECT_TRUE(missing.contains(missingFolder)) << missing.toStdString();
    EXPECT_FALSE(QFile::exists(missingFolder));

    // A folder cannot be opened as a file.
    const QString isFolder = errorOf([&] { PrintToPort(folder, { QStringLiteral("x") }); });
    EXPECT_TRUE(isFolder.contains(folder)) << isFolder.toStdString();
    EXPECT_TRUE(isFolder.contains(QStringLiteral("é uma pasta"))) << isFolder.toStdString();

    // An empty path must also throw with a non-empty message; its wording is not pinned.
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
    // The open succeeds and only the write fails, yet the message must still carry the path.
    EXPECT_TRUE(error.contains(QStringLiteral("/dev/full"))) << error.toStdString();
}

TEST_F(PortFileTest, ASocketPathIsRefusedWithoutTouchingIt)
{
    ASSERT_TRUE(dir.isValid());
    const QString socketPath = path(QStringLiteral("porta.sock"));
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(socketPath);
    // The terminating zero comes from the value-initialised addr, so the name must be strictly
    // shorter than sun_path.
    ASSERT_LT(static_cast<size_t>(name.size()), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, name.constData(), static_cast<size_t>(name.size()));
    // bind creates the socket file at the path. Nothing calls listen or accept on it.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

    // The deadline turns a PrintToPort that blocked on the socket into "<timeout>", which fails
    // the checks below.
    const QString error = errorWithin(socketPath, { QStringLiteral("x") }, 5s);
    ::close(listener);
    EXPECT_TRUE(error.contains(socketPath)) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("é um soquete"))) << error.toStdString();
}

TEST_F(PortFileTest, AFifoNobodyReadsFailsAtOnceInsteadOfWaiting)
{
    ASSERT_TRUE(dir.isValid());
    const QString port = fifo();
    // No process has the FIFO open for reading, so a blocking open for writing would wait forever.
    // The deadline tells "failed at once" apart from "waited".
    const QString error = errorWithin(port, { QStringLiteral("Mesa: 12") }, 5s);
    EXPECT_NE(error, QStringLiteral("<timeout>")) << "the open waited for a reader";
    EXPECT_NE(error, QStringLiteral("<no error>"));
    EXPECT_TRUE(error.contains(port)) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("ninguém está recebendo"))) << error.toStdString();
}

TEST_F(PortFileTest, AFifoWithAReaderAndACharacterDeviceTakeTheBytes)
{
    ASSERT_TRUE(dir.isValid());
    const QString port = fifo();
    // A non-blocking read-only open succeeds with no writer present, and it keeps a reader on the
    // FIFO for the write that follows.
    const int reader = ::open(QFile::encodeName(port).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(errorWithin(port, { QStringLiteral("Pão"), QStringLiteral("fim") }, 5s),
        QStringLiteral("<no error>"));
    char buffer[64] = {};
    // A single read is enough: the ticket is short and already sits in the pipe by the time
    // errorWithin returns.
    const ssize_t n = ::read(reader, buffer, sizeof buffer);
    ::close(reader);
    // A failed read (n of -1) becomes an empty array, so the comparison fails instead of building
    // an array of negative size.
    EXPECT_EQ(QByteArray(buffer, n > 0 ? static_cast<int>(n) : 0), QByteArray("P\xE3o\r\nfim\r\n"));

    // /dev/null is a character device that takes any write.
    EXPECT_EQ(
        errorWithin(QStringLiteral("/dev/null"), { QStringLiteral("x") }, 5s), QStringLiteral("<no error>"));
}

TEST_F(PortFileTest, AReaderThatGoesAwayMidWriteIsAnErrorNotTheEndOfTheProgram)
{
    ASSERT_TRUE(dir.isValid());
    const QString port = fifo();
    const int reader = ::open(QFile::encodeName(port).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ::fcntl(reader, F_SETPIPE_SZ, 4096);
    const QStringList lines(400, QStringLiteral("linha de um pedido comprido, mais que a porta aguenta"));

    QString error;
    // The thread writes error; the main thread reads it only after join.
    std::thread writer([&] { error = errorWithin(port, lines, 10s); });
    std::this_thread::sleep_for(300ms); // the writer fills the pipe and waits
    ::close(reader);
    writer.join();
    EXPECT_TRUE(error.contains(port)) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("Não foi possível gravar"))) << error.toStdString();
}

} // namespace
