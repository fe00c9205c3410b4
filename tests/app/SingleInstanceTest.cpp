#include <csignal>
#include <functional>
#include <grp.h>
#include <optional>
#include <sys/stat.h>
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

#include "config/SupportLog.h"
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

// Removes the lock files this test run left in the user's folder, when the
// test program ends.
struct RemoveTestLockFiles {
    ~RemoveTestLockFiles()
    {
        QDir folder(SingleInstance::userFolder());
        for (const QString& file : folder.entryList({ testLockName() + QLatin1Char('*') }, QDir::Files))
            folder.remove(file);
    }
} g_removeTestLockFiles;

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

TEST(SingleInstanceTest, UserLockFileIsTheSameWhateverTheEnvironment)
{
    // Started from the desktop, a terminal, su or a service: the environment
    // differs, the user's lock file does not.
    const QString expected = QStringLiteral("/tmp/zelbor-%1/InterfaceZelborTablet.lock").arg(::geteuid());
    {
        RuntimeDir runtime;
        EXPECT_EQ(SingleInstance::lockPath(QStringLiteral("InterfaceZelborTablet")), expected);
    }
    {
        RuntimeDir runtime(false);
        EXPECT_EQ(SingleInstance::lockPath(QStringLiteral("InterfaceZelborTablet")), expected);
        const QByteArray tmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", "/var/tmp");
        EXPECT_EQ(SingleInstance::lockPath(QStringLiteral("InterfaceZelborTablet")), expected);
        EXPECT_EQ(SingleInstance(QStringLiteral("InterfaceZelborTablet")).path(), expected);
        if (tmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", tmp);
    }
    EXPECT_EQ(SingleInstance::userFolder(), QStringLiteral("/tmp/zelbor-%1").arg(::geteuid()));
    EXPECT_EQ(SingleInstance(QStringLiteral("Trava"), QStringLiteral("/srv/kavrin/bares/")).path(),
        QStringLiteral("/srv/kavrin/bares/Trava.lock"));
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

TEST(SingleInstanceTest, UnusableLockFileIsReportedAndNotUsed)
{
    const QString name = testLockName() + QStringLiteral("-unusable");
    // The user's folder exists once any lock of the user was tried.
    ASSERT_EQ(SingleInstance(name + QStringLiteral("c")).tryAcquire(), SingleInstance::Result::Acquired);
    // A folder where the lock file should be.
    ASSERT_TRUE(QDir(SingleInstance::userFolder()).mkdir(name + QStringLiteral(".lock")));
    SingleInstance blocked(name);
    EXPECT_EQ(blocked.tryAcquire(), SingleInstance::Result::Unavailable);
    EXPECT_TRUE(blocked.error().contains(blocked.path())) << blocked.error().toStdString();
    QDir(SingleInstance::userFolder()).rmdir(name + QStringLiteral(".lock"));

    // A symbolic link planted under the lock file's name is not followed.
    QTemporaryDir elsewhere;
    const QString other = testLockName() + QStringLiteral("b");
    const QString target = elsewhere.path() + QStringLiteral("/target");
    ASSERT_TRUE(QFile::link(target, SingleInstance::lockPath(other)));
    EXPECT_EQ(SingleInstance(other).tryAcquire(), SingleInstance::Result::Unavailable);
    EXPECT_FALSE(QFileInfo::exists(target));
    QFile::remove(SingleInstance::lockPath(other));
    QFile::remove(SingleInstance::lockPath(name + QStringLiteral("c")));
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

bool isRoot()
{
    return ::geteuid() == 0;
}

// User ids of this test run for processes started as other users: unused by
// anyone, different for every run of the tests on the machine, so the user
// folders they get never meet those of a real copy or of another run.
uid_t testUser(int n)
{
    return static_cast<uid_t>(100000 + (::getpid() % 20000) * 4 + n);
}

QString userFolderOf(uid_t uid)
{
    return QStringLiteral("/tmp/zelbor-%1").arg(uid);
}

// Removes whatever is at a path (a folder with its content, a file or a
// symbolic link, which is not followed).
void removePath(const QString& path)
{
    struct stat info { };
    const QByteArray native = QFile::encodeName(path);
    if (::lstat(native.constData(), &info) != 0)
        return;
    if (S_ISDIR(info.st_mode))
        QDir(path).removeRecursively();
    else
        ::unlink(native.constData());
}

bool becomeUser(uid_t uid)
{
    return ::setgroups(0, nullptr) == 0 && ::setgid(uid) == 0 && ::setuid(uid) == 0;
}

// A lock held by a child process (as another user when uid is given) until the
// holder is destroyed, which kills the child.
class Holder {
public:
    Holder(std::function<std::unique_ptr<SingleInstance>()> make, std::optional<uid_t> uid = {},
        mode_t umask = 022)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            ::umask(umask);
            char result = 99;
            if (!uid || becomeUser(*uid)) {
                auto lock = make();
                result = static_cast<char>(lock->tryAcquire());
                [[maybe_unused]] ssize_t n = ::write(ready[1], &result, 1);
                for (;;)
                    ::pause();
            }
            [[maybe_unused]] ssize_t n = ::write(ready[1], &result, 1);
            ::_exit(1);
        }
        ::close(ready[1]);
        char result = -1;
        if (::read(ready[0], &result, 1) == 1)
            m_result = result;
        ::close(ready[0]);
    }
    ~Holder() { kill(); }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

    int result() const { return m_result; }
    void kill()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    int m_result = -1;
};

// One try of a lock in a child process (as another user when uid is given);
// the result code, or 99 when the child could not become that user.
int tryAs(std::optional<uid_t> uid, std::function<std::unique_ptr<SingleInstance>()> make)
{
    return inChild([&] {
        if (uid && !becomeUser(*uid))
            return 99;
        return resultCode(make()->tryAcquire());
    });
}

constexpr int kAcquired = static_cast<int>(SingleInstance::Result::Acquired);
constexpr int kAlreadyRunning = static_cast<int>(SingleInstance::Result::AlreadyRunning);
constexpr int kUnavailable = static_cast<int>(SingleInstance::Result::Unavailable);

TEST(SingleInstanceTest, UserFolderPlantedByOthersIsRefusedWithItsReason)
{
    if (!isRoot())
        GTEST_SKIP() << "needs root to plant folders for another user";
    const uid_t user = testUser(0);
    const uid_t squatter = testUser(1);
    const QString folder = userFolderOf(user);
    const QByteArray native = QFile::encodeName(folder);
    // A good folder of the user elsewhere, for the symbolic link to point at.
    const QString good = QStringLiteral("/tmp/zelbor-test-good-%1").arg(::getpid());
    const QByteArray goodNative = QFile::encodeName(good);

    struct Case {
        const char* what;
        std::function<void()> plant;
    } cases[] = {
        { "a folder of another user",
            [&] {
                ::mkdir(native.constData(), 0700);
                ::chown(native.constData(), squatter, squatter);
            } },
        { "a folder of another user open to all",
            [&] {
                ::mkdir(native.constData(), 0777);
                ::chmod(native.constData(), 0777);
                ::chown(native.constData(), squatter, squatter);
            } },
        { "the user's own folder left open to others",
            [&] {
                ::mkdir(native.constData(), 0777);
                ::chmod(native.constData(), 0777);
                ::chown(native.constData(), user, user);
            } },
        { "a symbolic link to a folder of the user",
            [&] {
                ::mkdir(goodNative.constData(), 0700);
                ::chown(goodNative.constData(), user, user);
                ::symlink(goodNative.constData(), native.constData());
            } },
        { "a file", [&] { QFile(folder).open(QIODevice::WriteOnly); } },
    };
    for (const Case& c : cases) {
        removePath(folder);
        c.plant();
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const int result = inChild([&] {
            ::close(pipeFds[0]);
            if (!becomeUser(user))
                return 99;
            SingleInstance lock(testLockName());
            const int code = resultCode(lock.tryAcquire());
            const QByteArray error = lock.error().toUtf8();
            [[maybe_unused]] ssize_t n = ::write(pipeFds[1], error.constData(), error.size());
            return code;
        });
        ::close(pipeFds[1]);
        QByteArray error;
        char buffer[512];
        for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
            error.append(buffer, n);
        ::close(pipeFds[0]);
        EXPECT_EQ(result, kUnavailable) << c.what;
        EXPECT_TRUE(QString::fromUtf8(error).contains(folder)) << c.what << ": " << error.toStdString();
        // Nothing was created through the link.
        EXPECT_TRUE(QDir(good).isEmpty()) << c.what;
    }
    removePath(folder);
    removePath(good);

    // Once nothing is planted, the user's folder is made private and used.
    EXPECT_EQ(tryAs(user, [] { return std::make_unique<SingleInstance>(testLockName()); }), kAcquired);
    struct stat info { };
    ASSERT_EQ(::lstat(native.constData(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_uid, user);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    removePath(folder);
}

TEST(SingleInstanceTest, LockFilesOthersPutInTmpNeitherBlockNorUnprotect)
{
    if (!isRoot())
        GTEST_SKIP() << "needs root to start processes as other users";
    const uid_t user = testUser(0);
    const uid_t squatter = testUser(1);
    const QString name = testLockName();
    // Another user holds locks on the names a copy of the user could have
    // been expected to use in /tmp and in a runtime folder of its own.
    RuntimeDir runtime;
    ::chmod(QFile::encodeName(runtime.path()).constData(), 0777);
    const QStringList squatted { QStringLiteral("/tmp/%1-%2.lock").arg(name).arg(user),
        runtime.path() + QLatin1Char('/') + name + QStringLiteral(".lock") };
    std::vector<std::unique_ptr<Holder>> squats;
    for (const QString& path : squatted) {
        const QString folder = QFileInfo(path).path();
        const QString file = QFileInfo(path).completeBaseName();
        squats.push_back(std::make_unique<Holder>(
            [folder, file] { return std::make_unique<SingleInstance>(file, folder); }, squatter));
        ASSERT_EQ(squats.back()->result(), kAcquired) << path.toStdString();
        ASSERT_TRUE(SingleInstance::isHeld(path)) << path.toStdString();
    }

    // The user runs, protected: a second copy of the user is refused.
    Holder first([&name] { return std::make_unique<SingleInstance>(name); }, user);
    EXPECT_EQ(first.result(), kAcquired);
    EXPECT_EQ(tryAs(user, [&name] { return std::make_unique<SingleInstance>(name); }), kAlreadyRunning);
    EXPECT_TRUE(
        SingleInstance::isHeld(userFolderOf(user) + QLatin1Char('/') + name + QStringLiteral(".lock")));
    first.kill();
    squats.clear();
    for (const QString& path : squatted)
        removePath(path);
    removePath(userFolderOf(user));
}

// The lock of the settings folder, which every user of the site shares.
class FolderLock : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Writable by all, as the settings folder of a site is for its users.
        ASSERT_TRUE(m_dir.isValid());
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 0777);
    }

    std::function<std::unique_ptr<SingleInstance>()> make() const
    {
        const QString folder = m_dir.path();
        return [folder] { return std::make_unique<SingleInstance>(QStringLiteral("Trava"), folder); };
    }
    QString lockFile() const { return m_dir.path() + QStringLiteral("/Trava.lock"); }

    QTemporaryDir m_dir;
};

TEST_F(FolderLock, CreatedOpenToAllAndRefusingEveryOtherUser)
{
    if (!isRoot())
        GTEST_SKIP() << "needs root to start processes as other users";
    const uid_t first = testUser(0);
    const uid_t second = testUser(1);

    // Created by a user whose umask closes everything, it is still open to all.
    auto holder = std::make_unique<Holder>(make(), first, 077);
    ASSERT_EQ(holder->result(), kAcquired);
    struct stat info { };
    ASSERT_EQ(::lstat(QFile::encodeName(lockFile()).constData(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_uid, first);
    EXPECT_EQ(info.st_mode & 07777, 0666u);
    EXPECT_TRUE(SingleInstance::isHeld(lockFile()));

    // Refused whoever asks: another user, root, the same user again.
    EXPECT_EQ(tryAs(second, make()), kAlreadyRunning);
    EXPECT_EQ(tryAs({}, make()), kAlreadyRunning);
    EXPECT_EQ(tryAs(first, make()), kAlreadyRunning);

    // Killed, the holder leaves the file free for anyone.
    holder->kill();
    EXPECT_FALSE(SingleInstance::isHeld(lockFile()));
    EXPECT_EQ(tryAs(second, make()), kAcquired);
}

TEST_F(FolderLock, AFileOthersMayOnlyReadStillExcludesEveryCopy)
{
    if (!isRoot())
        GTEST_SKIP() << "needs root to start processes as other users";
    const uid_t owner = testUser(0);
    const uid_t reader = testUser(1);
    const uid_t otherReader = testUser(2);
    // The file exists, belongs to one user and only that one may write it.
    {
        QFile file(lockFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QByteArray native = QFile::encodeName(lockFile());
    ASSERT_EQ(::chown(native.constData(), owner, owner), 0);
    ASSERT_EQ(::chmod(native.constData(), 0644), 0);

    // A reader alone runs, and keeps the owner, root and other readers out.
    {
        Holder held(make(), reader);
        ASSERT_EQ(held.result(), kAcquired);
        EXPECT_TRUE(SingleInstance::isHeld(lockFile()));
        EXPECT_EQ(tryAs({}, make()), kAlreadyRunning);
        EXPECT_EQ(tryAs(otherReader, make()), kAlreadyRunning);
        EXPECT_EQ(tryAs(reader, make()), kAlreadyRunning);
        EXPECT_EQ(tryAs(owner, make()), kAlreadyRunning);
        ASSERT_EQ(::chmod(native.constData(), 0644), 0); // the owner's copy opened it to all
    }
    EXPECT_FALSE(SingleInstance::isHeld(lockFile()));
    // A writer (root may write any file) keeps the readers out.
    {
        Holder held(make());
        ASSERT_EQ(held.result(), kAcquired);
        EXPECT_EQ(tryAs(reader, make()), kAlreadyRunning);
        EXPECT_EQ(tryAs(otherReader, make()), kAlreadyRunning);
    }
    struct stat info { };
    ASSERT_EQ(::lstat(native.constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
    // A copy of the owner opens the file to all again.
    EXPECT_EQ(tryAs(owner, make()), kAcquired);
    ASSERT_EQ(::lstat(native.constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0666u);
}

TEST_F(FolderLock, PlantedOrMissingFilesAreReportedAndNotUsed)
{
    const QString target = m_dir.path() + QStringLiteral("/target");
    const QByteArray file = QFile::encodeName(lockFile());
    struct Case {
        const char* what;
        std::function<void()> plant;
        QString folder;
    } cases[] = {
        { "a symbolic link", [&] { ::symlink(QFile::encodeName(target).constData(), file.constData()); },
            m_dir.path() },
        { "a named pipe", [&] { ::mkfifo(file.constData(), 0666); }, m_dir.path() },
        { "a folder", [&] { ::mkdir(file.constData(), 0777); }, m_dir.path() },
        { "no settings folder", [] {}, m_dir.path() + QStringLiteral("/missing") },
    };
    for (const Case& c : cases) {
        removePath(lockFile());
        c.plant();
        SingleInstance lock(QStringLiteral("Trava"), c.folder);
        EXPECT_EQ(lock.tryAcquire(), SingleInstance::Result::Unavailable) << c.what;
        EXPECT_TRUE(lock.error().contains(c.folder)) << c.what << ": " << lock.error().toStdString();
        EXPECT_FALSE(QFileInfo::exists(target)) << c.what;
    }
}

TEST(InstanceLocksTest, BothLocksOrNone)
{
    const QString name = testLockName() + QStringLiteral("-both");
    QTemporaryDir site;
    QTemporaryDir otherSite;
    const QString siteLock = SingleInstance::folderLockPath(site.path(), name);
    const QString userLock = SingleInstance::lockPath(name);

    InstanceLocks first(name, site.path());
    ASSERT_EQ(first.acquire(), SingleInstance::Result::Acquired);
    EXPECT_TRUE(SingleInstance::isHeld(siteLock));
    EXPECT_TRUE(SingleInstance::isHeld(userLock));

    // Same user on another site: the user's lock refuses it, and the other
    // site's lock it had taken is let go again.
    EXPECT_EQ(inChild([&] { return resultCode(InstanceLocks(name, otherSite.path()).acquire()); }),
        kAlreadyRunning);
    InstanceLocks refused(name, otherSite.path());
    EXPECT_EQ(refused.acquire(), SingleInstance::Result::AlreadyRunning);
    EXPECT_FALSE(SingleInstance::isHeld(SingleInstance::folderLockPath(otherSite.path(), name)));

    // A site lock that cannot be set up: Unavailable with the reason, and the
    // user's lock is not even tried.
    InstanceLocks broken(name, site.path() + QStringLiteral("/missing"));
    EXPECT_EQ(broken.acquire(), SingleInstance::Result::Unavailable);
    EXPECT_TRUE(broken.error().contains(site.path() + QStringLiteral("/missing")));
    EXPECT_EQ(broken.userLock().result(), SingleInstance::Result::Unavailable);
    EXPECT_TRUE(broken.userLock().error().isEmpty());
    QFile::remove(userLock);
}

// The program itself: a copy started while another runs is refused and never
// takes over; a copy started after the first was killed runs.
//
// Run by root, the copies run as users of this test run alone (setpriv), so
// their user locks never meet those of a real copy or of another test run;
// otherwise they run as the current user.
class ProgramCopies : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_program = QCoreApplication::applicationDirPath() + QStringLiteral("/../src/zelbor-tablet");
        if (!QFileInfo(m_program).isExecutable())
            FAIL() << "program not built: " << m_program.toStdString();
        m_user = isRoot() ? std::optional<uid_t>(testUser(0)) : std::nullopt;
        m_lock = userLockOf(m_user);
        m_folderLock
            = SingleInstance::folderLockPath(m_pair.folder(), QStringLiteral("InterfaceZelborTablet"));
    }

    void TearDown() override
    {
        for (auto& process : m_processes) {
            if (process->state() != QProcess::NotRunning) {
                ::kill(static_cast<pid_t>(process->processId()), SIGKILL);
                process->waitForFinished(5000);
            }
        }
        if (isRoot()) {
            for (int n = 0; n < 3; ++n)
                removePath(userFolderOf(testUser(n)));
        }
    }

    struct Copy {
        std::optional<QString> folder; // the settings folder; the pair's when unset
        std::optional<QString> runtime; // XDG_RUNTIME_DIR; the fixture's when unset, "" unsets it
        std::optional<uid_t> user; // the fixture's user when unset
    };

    QProcess& start(const Copy& copy = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KAVRIN_DIR"), copy.folder.value_or(m_pair.folder()));
        const QString runtime = copy.runtime.value_or(m_runtime.path());
        if (runtime.isEmpty())
            env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        else
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(env);
        const std::optional<uid_t> user = copy.user ? copy.user : m_user;
        if (user) {
            const QString id = QString::number(*user);
            process->setProgram(QStringLiteral("setpriv"));
            process->setArguments({ QStringLiteral("--reuid=") + id, QStringLiteral("--regid=") + id,
                QStringLiteral("--clear-groups"), QStringLiteral("--"), m_program });
        } else {
            process->setProgram(m_program);
        }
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

    static QString userLockOf(std::optional<uid_t> user)
    {
        return user ? userFolderOf(*user) + QStringLiteral("/InterfaceZelborTablet.lock")
                    : SingleInstance::lockPath(QStringLiteral("InterfaceZelborTablet"));
    }

    bool lockHeld() const { return SingleInstance::isHeld(m_lock); }
    bool folderLockHeld() const { return SingleInstance::isHeld(m_folderLock); }

    // What a copy wrote on its error output so far: a copy that cannot set
    // its locks up says why there as well as in its message box.
    static QString errorOutput(QProcess& process)
    {
        process.waitForReadyRead(100);
        return QString::fromLocal8Bit(process.readAllStandardError());
    }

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
    RuntimeDir m_runtime; // a runtime folder of the copies' own (it holds no lock)
    QString m_program;
    std::optional<uid_t> m_user;
    QString m_lock; // the user lock of the copies' user
    QString m_folderLock; // the lock of the pair's settings folder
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
    EXPECT_TRUE(folderLockHeld());
    killHard(first);
    EXPECT_TRUE(waitFor([this] { return !lockHeld(); }, 2000));
    QThread::msleep(500);
    EXPECT_FALSE(lockHeld());
    EXPECT_FALSE(folderLockHeld());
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
    EXPECT_FALSE(folderLockHeld());

    // The log of the settings folder tells the technician all of it: the
    // starts, the refused copy, the suite database in use, the stop.
    QString logged;
    for (const SupportLog::Record& r : SupportLog(m_pair.folder()).records(QDate::currentDate()))
        logged += QStringLiteral("[%1] %2\n").arg(r.kind, r.text);
    for (const char* part : { "[inicio] programa iniciado", "[inicio] outra cópia já está em execução",
             "[banco] banco Zelbor em uso: ", "[fim] programa encerrado (código 0)" })
        EXPECT_TRUE(logged.contains(QString::fromUtf8(part))) << part << "\n" << logged.toStdString();
    EXPECT_EQ(logged.count(QStringLiteral("programa iniciado")), 2) << logged.toStdString();
    EXPECT_FALSE(logged.contains(QStringLiteral("quillbarn"), Qt::CaseInsensitive));
}

TEST_F(ProgramCopies, CopyOfTheSameUserUnderAnotherEnvironmentIsRefused)
{
    QProcess& first = start();
    ASSERT_TRUE(waitFor([&] { return attachmentsOf(first) > 0; }, 10000));
    ASSERT_TRUE(lockHeld());

    // The same user from another session (its own runtime folder, or none)
    // on another site: only the user's lock can refuse these copies. Each
    // took its site's lock, let it go when refused, and said nothing.
    QTemporaryDir otherRuntime;
    testsupport::ServerFolder otherSite;
    const QString otherLock
        = SingleInstance::folderLockPath(otherSite.path(), QStringLiteral("InterfaceZelborTablet"));
    for (const QString& runtime : { otherRuntime.path(), QString() }) {
        QFile::remove(otherLock);
        const Copy other { .folder = otherSite.path(), .runtime = runtime, .user = {} };
        QProcess& again = start(other);
        EXPECT_TRUE(waitFor([&] { return QFileInfo::exists(otherLock); }, 5000));
        QThread::msleep(1500);
        EXPECT_EQ(again.state(), QProcess::Running); // showing the refusal
        EXPECT_FALSE(SingleInstance::isHeld(otherLock));
        EXPECT_EQ(attachmentsOf(again), 0);
        EXPECT_FALSE(errorOutput(again).contains(QStringLiteral("zelbor-tablet:")));
        killHard(again);
    }
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_TRUE(lockHeld());
}

TEST_F(ProgramCopies, CopyOfAnotherUserOnTheSameSettingsFolderIsRefused)
{
    if (!isRoot())
        GTEST_SKIP() << "needs root to start copies as other users";
    const uid_t other = testUser(1);
    QProcess& first = start();
    ASSERT_TRUE(waitFor([&] { return attachmentsOf(first) > 0; }, 10000));
    ASSERT_TRUE(folderLockHeld());

    // The settings folder's lock refuses it before its own user's lock is
    // even tried.
    QProcess& second = start({ .folder = {}, .runtime = {}, .user = other });
    QThread::msleep(2500);
    EXPECT_EQ(second.state(), QProcess::Running);
    EXPECT_EQ(attachmentsOf(second), 0);
    EXPECT_FALSE(QFileInfo::exists(userFolderOf(other)));
    EXPECT_FALSE(errorOutput(second).contains(QStringLiteral("zelbor-tablet:")));
    killHard(second);

    // Killed, the first copy leaves both its locks free; the other user's
    // copy then runs and holds the settings folder's lock and its own.
    killHard(first);
    EXPECT_FALSE(lockHeld());
    EXPECT_FALSE(folderLockHeld());
    QProcess& third = start({ .folder = {}, .runtime = {}, .user = other });
    EXPECT_TRUE(waitFor([&] { return attachmentsOf(third) > 0; }, 10000));
    EXPECT_TRUE(folderLockHeld());
    EXPECT_TRUE(SingleInstance::isHeld(userLockOf(other)));
    EXPECT_EQ(third.state(), QProcess::Running);
}

TEST_F(ProgramCopies, UserFolderPlantedByAnotherUserStopsTheProgramWithTheReason)
{
    if (!isRoot())
        GTEST_SKIP() << "needs root to plant a folder for another user";
    const QString folder = userFolderOf(*m_user);
    const QByteArray native = QFile::encodeName(folder);
    ASSERT_EQ(::mkdir(native.constData(), 0777), 0);
    ASSERT_EQ(::chmod(native.constData(), 0777), 0);
    ASSERT_EQ(::chown(native.constData(), testUser(1), testUser(1)), 0);

    // It does not run unprotected: it says why and opens nothing.
    QProcess& copy = start();
    QString said;
    EXPECT_TRUE(waitFor(
        [&] {
            said += errorOutput(copy);
            return said.contains(folder);
        },
        10000))
        << said.toStdString();
    EXPECT_EQ(copy.state(), QProcess::Running); // showing the message
    EXPECT_EQ(attachmentsOf(copy), 0);
    EXPECT_FALSE(folderLockHeld());
    EXPECT_FALSE(QFileInfo::exists(m_lock));
}

} // namespace
