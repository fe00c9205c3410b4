#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/AppOutputChannels.h"
#include "output/OutputChannels.h"

using namespace std::chrono_literals;

namespace {

// What a call ended in: "<timeout>: text", "<error>: text" or "<no error>".
template <typename F> QString outcomeOf(F&& call)
{
    try {
        call();
    } catch (const OutputTimeout& e) {
        return QStringLiteral("<timeout>: ") + QString::fromUtf8(e.what());
    } catch (const OutputError& e) {
        return QStringLiteral("<error>: ") + QString::fromUtf8(e.what());
    }
    return QStringLiteral("<no error>");
}

// Counts how often the event loop ran a timer: whether the window would have
// answered.
class EventLoopTicks {
public:
    EventLoopTicks()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { ++m_ticks; });
        m_timer.start(20);
    }
    int ticks() const { return m_ticks; }

private:
    QTimer m_timer;
    int m_ticks = 0;
};

// Sets an environment variable for the life of the object, restoring it after.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value)
        : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        ::setenv(name, value, 1);
    }
    ~ScopedEnv()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// A port of 127.0.0.1 where connections are taken (by the kernel) but nobody
// ever reads or answers: a print server that hangs.
class SilentServer {
public:
    SilentServer()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof addr;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), size) != 0 || ::listen(m_fd, 16) != 0
            || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &size) != 0) {
            close();
            return;
        }
        m_address = "127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
    }
    ~SilentServer() { close(); }

    // Closing resets the waiting connections: the stuck calls end.
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    const std::string& address() const { return m_address; }

private:
    int m_fd = -1;
    std::string m_address;
};

class AppOutputChannelsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // A FIFO as a printer port, with a reader that is open but reads only
    // when told, its pipe as small as the system allows.
    QString fifoWithIdleReader()
    {
        const QString path = dir.filePath(QStringLiteral("porta.fifo"));
        EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        reader = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
        EXPECT_GE(reader, 0);
        EXPECT_GT(::fcntl(reader, F_SETPIPE_SZ, 4096), 0);
        return path;
    }

    // Reads what the FIFO holds until every writer has closed it, at most
    // `limit`.
    QByteArray drainUntilClosed(std::chrono::milliseconds limit)
    {
        QByteArray got;
        QElapsedTimer clock;
        clock.start();
        char buffer[4096];
        while (clock.elapsed() < limit.count()) {
            const ssize_t n = ::read(reader, buffer, sizeof buffer);
            if (n > 0)
                got.append(buffer, static_cast<int>(n));
            else if (n == 0 && !got.isEmpty())
                break; // every writer closed
            else
                std::this_thread::sleep_for(5ms);
        }
        return got;
    }

    void TearDown() override
    {
        if (reader >= 0)
            ::close(reader);
    }

    QTemporaryDir dir;
    int reader = -1;
};

TEST_F(AppOutputChannelsTest, APortThatStopsTakingBytesTimesOutIsBusyUntilItsWriteEndsThenWorksAgain)
{
    const QString port = fifoWithIdleReader();
    AppOutputChannels outputs(OutputDeadlines { .port = 400ms });
    // Its own deadline is long: a refusal that waited for it would show.
    AppOutputChannels patient;
    // More than the pipe holds: the write waits for the reader, who does not read.
    const QStringList ticket(300, QStringLiteral("1 x Pão de queijo com catupiry e bacon, bem passado"));

    EventLoopTicks window;
    QElapsedTimer clock;
    clock.start();
    const QString first = outcomeOf([&] { outputs.printToPort(port, ticket); });
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(first, QStringLiteral("<timeout>: A porta \"%1\" não respondeu em 0,4 s.").arg(port));
    EXPECT_GT(window.ticks(), 3) << "the window did not answer while the port hung";

    // The earlier write still hangs: the next one to that port is refused at
    // once, without waiting for a deadline of its own.
    clock.restart();
    const QString busy = outcomeOf([&] { patient.printToPort(port, { QStringLiteral("Mesa: 13") }); });
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(
        busy, QStringLiteral("<error>: A porta \"%1\" ainda não terminou a gravação anterior.").arg(port));

    // Another port is not held up by it.
    const QString other = dir.filePath(QStringLiteral("LPT2.txt"));
    EXPECT_EQ(outcomeOf([&] { outputs.printToPort(other, { QStringLiteral("Mesa: 14") }); }),
        QStringLiteral("<no error>"));

    // The reader takes it all at last: the given-up write ends whole, and the
    // port takes writes again.
    const QByteArray rest = drainUntilClosed(10s);
    EXPECT_EQ(rest.size(),
        300 * (QStringLiteral("1 x Pão de queijo com catupiry e bacon, bem passado").size() + 2));
    QString again;
    for (int attempt = 0; attempt < 100; ++attempt) {
        again = outcomeOf([&] { outputs.printToPort(port, { QStringLiteral("Mesa: 15") }); });
        if (!again.contains(QStringLiteral("ainda não terminou")))
            break;
        std::this_thread::sleep_for(20ms); // the worker is between its close and its return
    }
    EXPECT_EQ(again, QStringLiteral("<no error>"));
    EXPECT_EQ(drainUntilClosed(5s), QByteArray("Mesa: 15\r\n"));
}

TEST_F(AppOutputChannelsTest, PortsThatCannotTakeATicketAreRefusedAtOnceAsPlainErrors)
{
    AppOutputChannels outputs;
    const QString fifo = dir.filePath(QStringLiteral("sem-leitor.fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct {
        QString path;
        QString says;
    } cases[] = {
        { fifo, QStringLiteral("ninguém está recebendo") },
        { dir.path(), QStringLiteral("é uma pasta") },
        { dir.filePath(QStringLiteral("sem-pasta/LPT1")), QStringLiteral("não existe") },
    };
    for (const auto& c : cases) {
        const QString outcome = outcomeOf([&] { outputs.printToPort(c.path, { QStringLiteral("x") }); });
        EXPECT_TRUE(outcome.startsWith(QStringLiteral("<error>: "))) << outcome.toStdString();
        EXPECT_TRUE(outcome.contains(c.path)) << outcome.toStdString();
        EXPECT_TRUE(outcome.contains(c.says)) << outcome.toStdString();
        // Nothing is left running: the same path answers the same way at once.
        EXPECT_EQ(outcomeOf([&] { outputs.printToPort(c.path, { QStringLiteral("x") }); }), outcome);
    }
}

TEST_F(AppOutputChannelsTest, APrintSystemThatDoesNotAnswerTimesOutAndTakesNoMoreWorkUntilItEnds)
{
    SilentServer server;
    ASSERT_FALSE(server.address().empty());
    AppOutputChannels outputs(OutputDeadlines { .printSystem = 500ms });
    AppOutputChannels patient;
    const QDateTime since = QDateTime::currentDateTime();
    {
        // The print system is asked on threads started from here on, which
        // take their server from the environment.
        ScopedEnv cupsServer("CUPS_SERVER", server.address().c_str());
        EventLoopTicks window;
        QElapsedTimer clock;
        clock.start();
        const QString asked = outcomeOf([&] {
            outputs.jobAccepted(
                QStringLiteral("ZelborRaw"), QStringLiteral("Zelbor Tablet pedido 1-0"), since);
        });
        EXPECT_LT(clock.elapsed(), 5000);
        EXPECT_EQ(asked, QStringLiteral("<timeout>: O sistema de impressão não respondeu em 0,5 s."));
        EXPECT_GT(window.ticks(), 3) << "the window did not answer while the print system hung";

        clock.restart();
        const QString printed = outcomeOf([&] {
            patient.printJob(QStringLiteral("ZelborRaw"), PrintFont {}, {}, { QStringLiteral("x") },
                QStringLiteral("Zelbor Tablet pedido 1-0"));
        });
        EXPECT_LT(clock.elapsed(), 5000);
        EXPECT_EQ(
            printed, QStringLiteral("<error>: O sistema de impressão ainda não terminou o pedido anterior."));
    }

    // The server goes away: the call given up on ends, and the print system
    // is asked again.
    server.close();
    QString after;
    for (int attempt = 0; attempt < 300; ++attempt) {
        after = outcomeOf([&] {
            outputs.jobAccepted(QStringLiteral("ZelborRaw"), QStringLiteral("Zelbor Tablet pedido 1-0"),
                QDateTime::currentDateTime().addSecs(3600));
        });
        if (!after.contains(QStringLiteral("ainda não terminou")))
            break;
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(after, QStringLiteral("<no error>"));
}

} // namespace
