#include "output/PortFile.h"

#include <cerrno>
#include <cstring>

#include <QByteArray>
#include <QFile>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "output/OutputChannels.h"
#include "text/Windows1252.h"

namespace {

[[noreturn]] void fail(const QString& what, const QString& path, const QString& reason)
{
    throw OutputError(QStringLiteral("%1 \"%2\": %3").arg(what, path, reason).toStdString());
}

// A failure after bytes may have left for the port.
[[noreturn]] void failInDoubt(const QString& what, const QString& path, const QString& reason)
{
    throw OutputInDoubt(QStringLiteral("%1 \"%2\": %3").arg(what, path, reason).toStdString());
}

// The system's reason for errno, in the words of the window where there are
// some, else as the system gives it.
QString reasonOf(int error)
{
    switch (error) {
    case ENOENT:
        return QStringLiteral("a pasta ou o dispositivo não existe.");
    case EACCES:
    case EPERM:
        return QStringLiteral("acesso negado.");
    case ENXIO:
    case ENODEV:
        return QStringLiteral("ninguém está recebendo nessa porta (dispositivo desligado ou sem leitor).");
    case ENOTDIR:
        return QStringLiteral("parte do caminho não é uma pasta.");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("não há espaço livre.");
    case EROFS:
        return QStringLiteral("a porta é somente leitura.");
    case EPIPE:
        return QStringLiteral("quem recebia a porta deixou de recebê-la.");
    case EIO:
        return QStringLiteral("erro de entrada e saída.");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

// What a path of the wrong kind is, or empty when it is one a port can be:
// a regular file (a local file or one on a share), a FIFO or a character
// device (a printer port, a serial line).
QString wrongKind(mode_t mode)
{
    if (S_ISREG(mode) || S_ISFIFO(mode) || S_ISCHR(mode))
        return {};
    if (S_ISDIR(mode))
        return QStringLiteral("é uma pasta");
    if (S_ISSOCK(mode))
        return QStringLiteral("é um soquete");
    if (S_ISBLK(mode))
        return QStringLiteral("é um dispositivo de blocos");
    return QStringLiteral("é de um tipo que não recebe impressão");
}

[[noreturn]] void refuseKind(const QString& path, const QString& kind)
{
    throw OutputError(QStringLiteral("A porta \"%1\" %2, não um arquivo nem um dispositivo de caracteres.")
                          .arg(path, kind)
                          .toStdString());
}

// Writes all bytes to the descriptor. A reader that went away makes the write
// fail with EPIPE instead of ending the program with SIGPIPE: the signal is
// blocked on this thread while writing and taken back if it came.
int writeAll(int fd, const QByteArray& bytes)
{
    sigset_t pipeOnly;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &pipeOnly, &before);
    sigset_t pendingBefore;
    sigpending(&pendingBefore);
    const bool wasPending = sigismember(&pendingBefore, SIGPIPE) == 1;

    int error = 0;
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        data += n;
        left -= n;
    }

    if (error == EPIPE && !wasPending) {
        const timespec none {};
        while (sigtimedwait(&pipeOnly, nullptr, &none) < 0 && errno == EINTR) { }
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return error;
}

} // namespace

void PrintToPort(const QString& path, const QStringList& lines)
{
    if (path.isEmpty())
        throw OutputError("Porta de impressão não informada.");

    const QByteArray bytes = Windows1252::encodeLines(lines);
    const QByteArray name = QFile::encodeName(path);
    const QString cannotOpen = QStringLiteral("Não foi possível abrir a porta");
    const QString cannotWrite = QStringLiteral("Não foi possível gravar na porta");

    struct stat info { };
    if (::stat(name.constData(), &info) == 0) {
        if (const QString kind = wrongKind(info.st_mode); !kind.isEmpty())
            refuseKind(path, kind);
    }

    // Opened without waiting: a FIFO or device nobody is reading fails here at
    // once (ENXIO) rather than holding the open for ever. Nothing was written
    // then, so such a failure is a plain one. The descriptor is made blocking
    // again for the write, which the caller's deadline watches.
    int fd = -1;
    do {
        fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        fail(cannotOpen, path, reasonOf(errno));

    auto failClosing = [&](const QString& what, int error) {
        ::close(fd);
        fail(what, path, reasonOf(error));
    };

    // The path may have changed between the look and the open.
    if (::fstat(fd, &info) != 0)
        failClosing(cannotOpen, errno);
    if (const QString kind = wrongKind(info.st_mode); !kind.isEmpty()) {
        ::close(fd);
        refuseKind(path, kind);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0)
        failClosing(cannotOpen, errno);
    // A file's earlier content goes only now that the path is known to be one.
    if (S_ISREG(info.st_mode) && ::ftruncate(fd, 0) != 0)
        failClosing(cannotWrite, errno);

    if (const int error = writeAll(fd, bytes)) {
        ::close(fd);
        failInDoubt(cannotWrite, path, reasonOf(error));
    }
    // A share may report a write it could not complete only when the file
    // closes.
    if (::close(fd) != 0 && errno != EINTR)
        failInDoubt(cannotWrite, path, reasonOf(errno));
}

