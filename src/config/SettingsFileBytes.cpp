/*
 * Reads a settings file's bytes only when it is a regular file within kMaxSettingsFileBytes,
 * giving Missing, Refused with a reason for the operator, or Read with the bytes. On Unix the path
 * is checked with stat before opening, then the opened descriptor is checked again with fstat, so
 * a file swapped in between is judged by what was really opened. The read loop never holds more
 * than one byte over the limit. Other systems use QFileInfo and QFile with the same size cap. An
 * acceptable file that cannot be opened or read throws FileError through fail.
 */
#include "config/SettingsFileBytes.h"

#include <algorithm>

#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#include "config/FileError.h"

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

[[noreturn]] void fail(const QString& path, const QString& reason)
{
    // The message reads "Cannot read \"<path>\": <reason>" and is converted to std::string for
    // FileError.
    throw FileError(QStringLiteral("Cannot read \"%1\": %2").arg(path, reason).toStdString());
}

SettingsFileBytes refused(const QString& refusal)
{
    SettingsFileBytes result;
    result.status = SettingsFileBytes::Status::Refused;
    result.refusal = refusal;
    return result;
}

QString notRegular()
{
    return QStringLiteral("não é um arquivo comum");
}

QString tooLarge(qint64 size)
{
    return QStringLiteral("tem %1 bytes, mais que o limite de %2")
        .arg(QString::number(size), QString::number(kMaxSettingsFileBytes));
}

#ifdef Q_OS_UNIX

// Closes the descriptor on every way out of read, including the throws from fail; copying is
// deleted so it is closed only once.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd)
        : m_fd(fd)
    {
    }
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

#endif

} // namespace

SettingsFileBytes SettingsFileBytes::read(const QString& path)
{
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(path);
    struct stat before { };
    // stat follows links, so a link to a regular file is judged by its target.
    if (::stat(native.constData(), &before) != 0) {
        // A link that leads round in a circle names no file anyone could
        // mean; anything else that cannot be looked at counts as missing.
        if (errno == ELOOP)
            return refused(notRegular());
        // A default result has status Missing.
        return {};
    }
    if (S_ISDIR(before.st_mode))
        return {};
    // Looked at before opening: opening a device may already do something.
    if (!S_ISREG(before.st_mode))
        return refused(notRegular());
    if (before.st_size > kMaxSettingsFileBytes)
        return refused(tooLarge(before.st_size));

    // Without blocking: whatever was put in the file's place meanwhile is
    // refused below instead of waiting for a writer.
    const FileDescriptor fd(::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) {
        // errno is saved before anything else can change it; ENOENT means the file went away after
        // stat, which counts as missing.
        const int code = errno;
        if (code == ENOENT)
            return {};
        fail(path, systemError(code));
    }
    struct stat opened { };
    if (::fstat(fd.get(), &opened) != 0)
        fail(path, systemError(errno));
    if (!S_ISREG(opened.st_mode))
        return refused(notRegular());
    if (opened.st_size > kMaxSettingsFileBytes)
        return refused(tooLarge(opened.st_size));

    // At most one byte over the limit: a file that grows while it is read
    // (or a kernel file that tells no size) is refused all the same.
    QByteArray bytes;
    // One byte past the reported size: a 100-byte file fills 100 of 101 bytes and the next read
    // returns 0, so a full buffer means the file grew.
    bytes.resize(static_cast<qsizetype>(opened.st_size) + 1);
    qsizetype total = 0;
    for (;;) {
        if (total == bytes.size()) {
            if (total > kMaxSettingsFileBytes)
                return refused(tooLarge(total));
            // A file that reported size 0 gets a 1-byte buffer; once that byte is full it grows to
            // min(1 * 2 + 4096, limit + 1) = 4098.
            bytes.resize(std::min<qsizetype>(bytes.size() * 2 + 4096, kMaxSettingsFileBytes + 1));
        }
        const ssize_t n = ::read(fd.get(), bytes.data() + total, static_cast<size_t>(bytes.size() - total));
        if (n < 0) {
            // A read interrupted by a signal is retried.
            if (errno == EINTR)
                continue;
            fail(path, systemError(errno));
        }
        if (n == 0)
            break;
        total += n;
    }
    if (total > kMaxSettingsFileBytes)
        return refused(tooLarge(total));
    // Drops the unused spare space.
    bytes.truncate(total);

    SettingsFileBytes result;
    result.status = Status::Read;
    result.bytes = std::move(bytes);
    result.ownerId = opened.st_uid;
    // The mask keeps the permission bits together with the setuid, setgid and sticky bits, and
    // drops the file-type bits.
    result.permissions = opened.st_mode & 07777;
    return result;
#else
    const QFileInfo info(path);
    // A missing path or a folder both give Missing.
    if (!info.exists() || info.isDir())
        return {};
    if (!info.isFile())
        return refused(notRegular());
    if (info.size() > kMaxSettingsFileBytes)
        return refused(tooLarge(info.size()));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(path, file.errorString());
    // At most limit + 1 bytes are read, so a file that grew past the limit after the size check is
    // refused below.
    QByteArray bytes = file.read(kMaxSettingsFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        fail(path, file.errorString());
    if (bytes.size() > kMaxSettingsFileBytes)
        return refused(tooLarge(bytes.size()));
    SettingsFileBytes result;
    result.status = Status::Read;
    result.bytes = std::move(bytes);
    // ownerId and permissions stay 0 on this path.
    return result;
#endif
}

QString SettingsFileNotice(const QString& path, const QString& text)
{
    // Only the file name is kept: "/var/lib/kavrin/bares/ImpPalm.INI" with "x" gives "ImpPalm.INI:
    // x".
    return QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), text);
}
