#include <csignal>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include "app/SingleInstance.h"
#include "support/TestDatabases.h"

namespace {

// Points XDG_RUNTIME_DIR at a folder of its own (or unsets it) for its life.
class RuntimeDir {
public:
    explicit RuntimeDir(bool set = true)
        : m_hadPrevious(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
        , m_previous(qgetenv("XDG_RUNTIME_DIR"))
    {
        if (set)
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path()));
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }
    ~RuntimeDir()
    {
        if (m_hadPrevious)
            qputenv("XDG_RUNTIME_DIR", m_previous);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    bool m_hadPrevious;
    QByteArray m_previous;
};

// A lock name no running program uses.
QString testLockName()
{
    return QStringLiteral("ZelborLockTest-%1").arg(::getpid());
}

// Runs fn in a forked child and returns its exit status (the child's result).
template <typename Fn> int inChild(Fn fn)
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(fn());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int resultCode(SingleInstance::Result result)
{
    return static_cast<int>(result);
}

template <typename Condition> bool waitFor(Condition condition, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

TEST(SingleInstanceTest, LockFileIsPerUser)
{
    {
        RuntimeDir runtime;
        EXPECT_EQ(SingleInstance::lockPath(QStringLiteral("InterfaceZelborTablet")),
            runtime.path() + QStringLiteral("/InterfaceZelborTablet.lock"));
    }
    {
        RuntimeDir runtime(false);
        EXPECT_EQ(SingleInstance::lockPath(QStringLiteral("InterfaceZelborTablet")),
            QStringLiteral("/tmp/InterfaceZelborTablet-%1.lock").arg(::getuid()));
    }
}

TEST(SingleInstanceTest, AnotherProcessIsRefusedWhileTheFirstHoldsTheLock)
{
    RuntimeDir runtime;
    const QString name = testLockName();
    auto tryInChild
        = [&name] { return inChild([&name] { return resultCode(SingleInstance(name).tryAcquire()); }); };

    EXPECT_EQ(tryInChild(), resultCode(SingleInstance::Result::Acquired)); // and released as the child ends

    auto first = std::make_unique<SingleInstance>(name);
    ASSERT_EQ(first->tryAcquire(), SingleInstance::Result::Acquired);
    EXPECT_EQ(first->tryAcquire(), SingleInstance::Result::Acquired); // asking again keeps it
    EXPECT_TRUE(SingleInstance::isHeld(first->path()));
    EXPECT_EQ(tryInChild(), resultCode(SingleInstance::Result::AlreadyRunning));
    // A second attempt inside the same process is refused as well.
    EXPECT_EQ(SingleInstance(name).tryAcquire(), SingleInstance::Result::AlreadyRunning);

    first.reset();
    EXPECT_FALSE(SingleInstance::isHeld(SingleInstance::lockPath(name)));
    EXPECT_EQ(tryInChild(), resultCode(SingleInstance::Result::Acquired));
}

TEST(SingleInstanceTest, KilledHolderLeavesNothingBehind)
{
    RuntimeDir runtime;
    const QString name = testLockName();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        SingleInstance lock(name);
        const char result = static_cast<char>(lock.tryAcquire());
        [[maybe_unused]] ssize_t n = ::write(ready[1], &result, 1);
        for (;;)
            ::pause();
    }
    char result = -1;
    ASSERT_EQ(::read(ready[0], &result, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    ASSERT_EQ(result, static_cast<char>(SingleInstance::Result::Acquired));

    SingleInstance next(name);
    EXPECT_EQ(next.tryAcquire(), SingleInstance::Result::AlreadyRunning);

    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_TRUE(QFileInfo::exists(next.path())); // the file stays, but holds nothing
    EXPECT_FALSE(SingleInstance::isHeld(next.path()));
    EXPECT_EQ(next.tryAcquire(), SingleInstance::Result::Acquired);
}

TEST(SingleInstanceTest, UnusableLockFileLetsTheProgramRunUnprotected)
{
    RuntimeDir runtime;
    const QString name = testLockName();
    // A folder where the lock file should be.
    ASSERT_TRUE(QDir(runtime.path()).mkdir(name + QStringLiteral(".lock")));
    EXPECT_EQ(SingleInstance(name).tryAcquire(), SingleInstance::Result::Unavailable);

    // A symbolic link planted under the lock file's name is not followed.
    const QString other = testLockName() + QStringLiteral("b");
    const QString target = runtime.path() + QStringLiteral("/target");
    ASSERT_TRUE(QFile::link(target, SingleInstance::lockPath(other)));
    EXPECT_EQ(SingleInstance(other).tryAcquire(), SingleInstance::Result::Unavailable);
    EXPECT_FALSE(QFileInfo::exists(target));
}

TEST(SingleInstanceTest, DifferentUsersEachRunTheirOwnCopy)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to start a process as another user";
    RuntimeDir runtime(false); // both users fall back to /tmp, each with their own file
    const QString name = testLockName();
    SingleInstance mine(name);
    ASSERT_EQ(mine.tryAcquire(), SingleInstance::Result::Acquired);
    const int other = inChild([&name] {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            return 99;
        SingleInstance theirs(name);
        const int result = resultCode(theirs.tryAcquire());
        ::unlink(QFile::encodeName(theirs.path()).constData());
        return result;
    });
    EXPECT_EQ(other, resultCode(SingleInstance::Result::Acquired));
    ::unlink(QFile::encodeName(mine.path()).constData());
}

// The program itself: a copy started while another runs is refused and never
// takes over; a copy started after the first was killed runs.
class ProgramCopies : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_program = QCoreApplication::applicationDirPath() + QStringLiteral("/../src/zelbor-tablet");
        if (!QFileInfo(m_program).isExecutable())
            FAIL() << "program not built: " << m_program.toStdString();
        m_lock = m_runtime.path() + QStringLiteral("/InterfaceZelborTablet.lock");
    }

    void TearDown() override
    {
        for (auto& process : m_processes) {
            if (process->state() != QProcess::NotRunning) {
                ::kill(static_cast<pid_t>(process->processId()), SIGKILL);
                process->waitForFinished(5000);
            }
        }
    }

    QProcess& start()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KAVRIN_DIR"), m_pair.folder());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(env);
        process->setProgram(m_program);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start();
        EXPECT_TRUE(process->waitForStarted(5000));
        m_processes.push_back(std::move(process));
        return *m_processes.back();
    }

    static void killHard(QProcess& process)
    {
        ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
        EXPECT_TRUE(process.waitForFinished(5000));
    }

    bool lockHeld() const { return SingleInstance::isHeld(m_lock); }

    // Attachments a copy has on the interface database: a refused copy never
    // opens it.
    int attachmentsOf(const QProcess& process)
    {
        return static_cast<int>(
            m_pair
                .interfaceRows(QStringLiteral("select mon$attachment_id from mon$attachments "
                                              "where mon$remote_pid = %1")
                                   .arg(process.processId()))
                .size());
    }

    testsupport::DatabasePair m_pair;
    RuntimeDir m_runtime; // the program's lock lives here, away from any real copy
    QString m_program;
    QString m_lock;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

TEST_F(ProgramCopies, SecondCopyIsRefusedAndACopyAfterAKillRuns)
{
    QProcess& first = start();
    ASSERT_TRUE(waitFor([this] { return lockHeld(); }, 10000));
    ASSERT_TRUE(waitFor([&] { return attachmentsOf(first) > 0; }, 10000));
    QThread::msleep(1000); // the first copy is up and showing its window
    ASSERT_EQ(first.state(), QProcess::Running);

    // The second copy stops at its refusal message (which waits for OK): it
    // opens no database and never competes for the lock, so once the first
    // copy is gone the lock is free.
    QProcess& second = start();
    QThread::msleep(2500);
    EXPECT_EQ(second.state(), QProcess::Running);
    EXPECT_EQ(attachmentsOf(second), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_GT(attachmentsOf(first), 0);
    killHard(first);
    EXPECT_TRUE(waitFor([this] { return !lockHeld(); }, 2000));
    QThread::msleep(500);
    EXPECT_FALSE(lockHeld());
    EXPECT_EQ(second.state(), QProcess::Running);
    killHard(second);

    // The first copy died without cleaning up; the next start runs normally.
    QProcess& third = start();
    ASSERT_TRUE(waitFor([this] { return lockHeld(); }, 10000));
    EXPECT_TRUE(waitFor([&] { return attachmentsOf(third) > 0; }, 10000));
    QThread::msleep(1000);
    EXPECT_EQ(third.state(), QProcess::Running);
    // Asked to stop, it ends like a closed window: exit code 0.
    // (Until its event loop runs, the database client swallows the signal.)
    for (int attempt = 0; attempt < 5 && third.state() != QProcess::NotRunning; ++attempt) {
        third.terminate();
        third.waitForFinished(3000);
    }
    ASSERT_EQ(third.state(), QProcess::NotRunning);
    EXPECT_EQ(third.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(third.exitCode(), 0);
    EXPECT_FALSE(lockHeld());
}

} // namespace
