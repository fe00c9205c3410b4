#include "app/SingleInstance.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

namespace {

// Open-file-description locks (Linux 3.15 and later) belong to the open file,
// not to the process: a second open of the same file in this very process
// conflicts as well, and closing some other descriptor of the file does not drop
// the lock. Classic record locks are the fallback elsewhere.
#ifdef F_OFD_SETLK
constexpr int kSetLock = F_OFD_SETLK;
constexpr int kGetLock = F_OFD_GETLK;
#else
constexpr int kSetLock = F_SETLK;
constexpr int kGetLock = F_GETLK;
#endif

struct flock wholeFile(short type)
{
    struct flock lock { };
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0; // to the end of the file, however long
    lock.l_pid = 0; // must be 0 for open-file-description locks
    return lock;
}

// Symbolic links are never followed (another user could have planted one
// under our name); O_NONBLOCK keeps a planted FIFO from blocking the open
// (it is refused afterwards as not a regular file). Not inherited by
// programs we start.
constexpr int kFileFlags = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;

int openAt(int folder, const QString& name, int flags, mode_t mode = 0)
{
    const QByteArray native = QFile::encodeName(name);
    int fd;
    do {
        fd = folder >= 0 ? ::openat(folder, native.constData(), flags, mode)
                         : ::open(native.constData(), flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString octal(mode_t mode)
{
    return QStringLiteral("%1").arg(mode & 07777, 4, 8, QLatin1Char('0'));
}

} // namespace

SingleInstance::SingleInstance(const QString& name)
    : m_folder(userFolder())
    , m_path(lockPath(name))
{
}

SingleInstance::SingleInstance(const QString& name, const QString& sharedFolder)
    : m_folder(sharedFolder)
    , m_path(folderLockPath(sharedFolder, name))
    , m_shared(true)
{
}

SingleInstance::~SingleInstance()
{
    // Closing the descriptor releases the lock; a process that ends without
    // running this releases it all the same.
    release();
}

QString SingleInstance::userFolder()
{
    return QStringLiteral("/tmp/zelbor-%1").arg(::geteuid());
}

QString SingleInstance::lockPath(const QString& name)
{
    return userFolder() + QLatin1Char('/') + name + QStringLiteral(".lock");
}

QString SingleInstance::folderLockPath(const QString& sharedFolder, const QString& name)
{
    QString folder = sharedFolder;
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder + QLatin1Char('/') + name + QStringLiteral(".lock");
}

SingleInstance::Result SingleInstance::tryAcquire()
{
    if (m_result == Result::Acquired)
        return m_result;
    release();
    m_error.clear();
    return m_shared ? acquireFolderLock() : acquireUserLock();
}

void SingleInstance::release()
{
    closeFd(m_fd);
    closeFd(m_folderFd);
    if (m_result == Result::Acquired)
        m_result = Result::Unavailable;
}

SingleInstance::Result SingleInstance::unavailable(const QString& why)
{
    release();
    m_error = why;
    return m_result = Result::Unavailable;
}

SingleInstance::Result SingleInstance::acquireUserLock()
{
    // The folder is trusted only when it is ours and no one else may put
    // anything into it; an existing one is checked on the open descriptor, so
    // it cannot be swapped between the check and the use.
    const QByteArray folder = QFile::encodeName(m_folder);
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST) {
        const int error = errno;
        return unavailable(
            QStringLiteral("A pasta %1 não pode ser criada: %2").arg(m_folder, systemError(error)));
    }
    m_folderFd = openAt(-1, m_folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (m_folderFd < 0) {
        const int error = errno;
        if (error == ELOOP || error == ENOTDIR)
            return unavailable(QStringLiteral("%1 não é uma pasta (é um link simbólico ou um arquivo) "
                                              "e não será usada.")
                                   .arg(m_folder));
        return unavailable(
            QStringLiteral("A pasta %1 não pode ser aberta: %2").arg(m_folder, systemError(error)));
    }
    struct stat info { };
    if (::fstat(m_folderFd, &info) != 0)
        return unavailable(
            QStringLiteral("A pasta %1 não pode ser examinada: %2").arg(m_folder, systemError(errno)));
    if (info.st_uid != ::geteuid())
        return unavailable(QStringLiteral("A pasta %1 pertence a outro usuário (uid %2) e não será usada.")
                               .arg(m_folder)
                               .arg(info.st_uid));
    if ((info.st_mode & 077) != 0)
        return unavailable(
            QStringLiteral("A pasta %1 está aberta a outros usuários (permissões %2) e não será usada.")
                .arg(m_folder, octal(info.st_mode)));
    // A shared BSD lock on the folder tells age-based cleaners of /tmp
    // (systemd-tmpfiles) that the folder is in use.
    ::flock(m_folderFd, LOCK_SH | LOCK_NB);

    const QString name = m_path.mid(m_folder.size() + 1);
    m_fd = openAt(m_folderFd, name, O_RDWR | O_CREAT | kFileFlags, S_IRUSR | S_IWUSR);
    if (m_fd < 0)
        return unavailable(
            QStringLiteral("O arquivo de trava %1 não pode ser aberto: %2").arg(m_path, systemError(errno)));
    if (::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode))
        return unavailable(QStringLiteral("O arquivo de trava %1 não é um arquivo comum.").arg(m_path));
    return lockOpenFile(false);
}

SingleInstance::Result SingleInstance::acquireFolderLock()
{
    m_folderFd = openAt(-1, m_folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_folderFd < 0)
        return unavailable(
            QStringLiteral("A pasta %1 não pode ser aberta: %2").arg(m_folder, systemError(errno)));

    // Every user of the site must be able to open the file, so it is made
    // readable and writable by all whatever the creator's umask. A file that
    // exists and that we may not write is opened for reading only.
    const QString name = m_path.mid(m_path.lastIndexOf(QLatin1Char('/')) + 1);
    bool readOnly = false;
    bool created = false;
    // A file another copy removes between the two opens is simply created
    // again.
    for (int attempt = 0; attempt < 3 && m_fd < 0; ++attempt) {
        readOnly = false;
        created = true;
        m_fd = openAt(m_folderFd, name, O_RDWR | O_CREAT | O_EXCL | kFileFlags, 0666);
        if (m_fd >= 0 || errno != EEXIST)
            break;
        created = false;
        m_fd = openAt(m_folderFd, name, O_RDWR | kFileFlags);
        if (m_fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
            readOnly = true;
            m_fd = openAt(m_folderFd, name, O_RDONLY | kFileFlags);
        }
        if (m_fd < 0 && errno != ENOENT)
            break;
    }
    if (m_fd < 0) {
        const int error = errno;
        if (error == ELOOP)
            return unavailable(
                QStringLiteral("O arquivo de trava %1 é um link simbólico e não será usado.").arg(m_path));
        return unavailable(
            QStringLiteral("O arquivo de trava %1 não pode ser aberto: %2").arg(m_path, systemError(error)));
    }
    struct stat info { };
    if (::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode))
        return unavailable(QStringLiteral("O arquivo de trava %1 não é um arquivo comum.").arg(m_path));
    if (created || (!readOnly && info.st_uid == ::geteuid() && (info.st_mode & 0666) != 0666))
        ::fchmod(m_fd, 0666);
    return lockOpenFile(readOnly);
}

SingleInstance::Result SingleInstance::lockOpenFile(bool readOnly)
{
    // A write lock needs the file open for writing. A copy that could open it
    // only for reading takes a read lock: that still fails while any copy
    // holds the write lock, and makes every later write lock fail. Read locks
    // do not exclude each other, so it then asks whether any other open file
    // holds a lock too and gives up if so (two such copies starting at the
    // same instant may both give up; they never both run).
    struct flock lock = wholeFile(readOnly ? F_RDLCK : F_WRLCK);
    if (::fcntl(m_fd, kSetLock, &lock) != 0) {
        const int error = errno;
        if (error == EAGAIN || error == EACCES) {
            release();
            return m_result = Result::AlreadyRunning;
        }
        // Locking not supported on this file system, or the like.
        return unavailable(
            QStringLiteral("O arquivo de trava %1 não pode ser travado: %2").arg(m_path, systemError(error)));
    }
    if (readOnly) {
        struct flock other = wholeFile(F_WRLCK);
        if (::fcntl(m_fd, kGetLock, &other) != 0)
            return unavailable(QStringLiteral("O arquivo de trava %1 não pode ser consultado: %2")
                                   .arg(m_path, systemError(errno)));
        if (other.l_type != F_UNLCK) {
            release();
            return m_result = Result::AlreadyRunning;
        }
    }
    return m_result = Result::Acquired;
}

bool SingleInstance::isHeld(const QString& path)
{
    const int fd = openAt(-1, path, O_RDONLY | kFileFlags);
    if (fd < 0)
        return false;
    // Asking about a write lock finds any lock, read or write; the kernel
    // answers with the conflicting lock, or F_UNLCK when there is none.
    struct flock lock = wholeFile(F_WRLCK);
    const bool held = ::fcntl(fd, kGetLock, &lock) == 0 && lock.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

InstanceLocks::InstanceLocks(const QString& name, const QString& settingsFolder)
    : m_folder(name, settingsFolder)
    , m_user(name)
{
}

SingleInstance::Result InstanceLocks::acquire()
{
    const SingleInstance::Result folder = m_folder.tryAcquire();
    if (folder != SingleInstance::Result::Acquired) {
        m_error = m_folder.error();
        return folder;
    }
    const SingleInstance::Result user = m_user.tryAcquire();
    if (user != SingleInstance::Result::Acquired) {
        m_error = m_user.error();
        m_folder.release();
        return user;
    }
    m_error.clear();
    return SingleInstance::Result::Acquired;
}
