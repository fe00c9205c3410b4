#include "app/SingleInstance.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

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

int openLockFile(const QString& path, int flags)
{
    const QByteArray native = QFile::encodeName(path);
    int fd;
    do {
        // No following of symbolic links: in /tmp another user could have
        // planted one under our name. Not inherited by programs we start.
        fd = ::open(native.constData(), flags | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace

SingleInstance::SingleInstance(const QString& name)
    : m_path(lockPath(name))
{
}

SingleInstance::~SingleInstance()
{
    // Closing the descriptor releases the lock; a process that ends without
    // running this releases it all the same.
    if (m_fd >= 0)
        ::close(m_fd);
}

QString SingleInstance::lockPath(const QString& name)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return runtime + QLatin1Char('/') + name + QStringLiteral(".lock");
    return QStringLiteral("/tmp/%1-%2.lock").arg(name).arg(::getuid());
}

SingleInstance::Result SingleInstance::tryAcquire()
{
    if (m_tried && m_result == Result::Acquired)
        return m_result;
    m_tried = true;

    if (m_fd < 0)
        m_fd = openLockFile(m_path, O_RDWR | O_CREAT);
    if (m_fd < 0)
        return m_result = Result::Unavailable;

    struct flock lock = wholeFile(F_WRLCK);
    if (::fcntl(m_fd, kSetLock, &lock) == 0)
        return m_result = Result::Acquired;
    if (errno == EAGAIN || errno == EACCES)
        return m_result = Result::AlreadyRunning;
    // Locking not supported on this file system, or the like.
    return m_result = Result::Unavailable;
}

bool SingleInstance::isHeld(const QString& path)
{
    const int fd = openLockFile(path, O_RDONLY);
    if (fd < 0)
        return false;
    // A read lock conflicts with the holder's write lock; the kernel answers
    // with the conflicting lock, or F_UNLCK when there is none.
    struct flock lock = wholeFile(F_RDLCK);
    const bool held = ::fcntl(fd, kGetLock, &lock) == 0 && lock.l_type != F_UNLCK;
    ::close(fd);
    return held;
}
