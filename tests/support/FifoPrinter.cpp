/*
 * Implements the capturing FIFO: the constructor creates, opens and shrinks the pipe, then starts
 * a reader thread that loops until the destructor sets m_stop. The captured bytes, the hold
 * condition, the chunk size, the held flag and the time of the last read are shared with that
 * thread under m_mutex. m_changed wakes waitHeld after each read.
 */
#include "support/FifoPrinter.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <QFile>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace testsupport {

namespace {

// The size requested of the kernel. The size actually granted is read back into m_capacity.
constexpr int kPipeSize = 4096;
// This is both the read size when not held and the size of the reader's buffer, so no chunk can
// exceed the buffer.
constexpr int kFullSpeed = 65536;

} // namespace

FifoPrinter::FifoPrinter(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    if (::mkfifo(name.constData(), 0666) != 0) {
        m_error = QStringLiteral("mkfifo: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    // Open for reading and writing: the open does not wait for a writer, and
    // the reader never sees an end of file when a writer goes away.
    m_fd = ::open(name.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) {
        m_error = QStringLiteral("open: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    ::fcntl(m_fd, F_SETPIPE_SZ, kPipeSize);
    m_capacity = ::fcntl(m_fd, F_GETPIPE_SZ);
    if (m_capacity <= 0) {
        m_error = QStringLiteral("F_GETPIPE_SZ: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    m_lastRead = std::chrono::steady_clock::now();
    // The thread starts last, so run only ever sees m_fd and m_lastRead already set.
    m_thread = std::thread([this] { run(); });
}

FifoPrinter::~FifoPrinter()
{
    // The reader checks m_stop on each pass, and its waits last at most 50 ms, so the join returns
    // quickly.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_fd >= 0)
        ::close(m_fd);
}

QByteArray FifoPrinter::bytes() const
{
    std::lock_guard lock(m_mutex);
    return m_bytes;
}

void FifoPrinter::holdWhen(std::function<bool(const QByteArray&)> stop, int chunk)
{
    std::lock_guard lock(m_mutex);
    m_holdWhen = std::move(stop);
    m_chunk = chunk;
    m_held = false;
}

bool FifoPrinter::waitHeld(std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_mutex);
    // The predicate returns at once if the reader is already held, and it ignores spurious
    // wakeups.
    return m_changed.wait_for(lock, limit, [this] { return m_held; });
}

void FifoPrinter::release()
{
    std::lock_guard lock(m_mutex);
    m_holdWhen = nullptr;
    m_chunk = kFullSpeed;
    m_held = false;
}

bool FifoPrinter::waitQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds limit) const
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        {
            std::lock_guard lock(m_mutex);
            // A held reader never counts as quiet, because a writer may still be blocked behind
            // it.
            if (!m_held && now - m_lastRead >= quiet)
                return true;
        }
        if (now > deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
}

void FifoPrinter::run()
{
    std::vector<char> buffer(kFullSpeed);
    while (!m_stop) {
        int chunk;
        {
            std::lock_guard lock(m_mutex);
            // A held reader sleeps without reading, so the pipe fills and any writer stays inside
            // its write.
            if (m_held)
                chunk = 0;
            else
                chunk = m_chunk;
        }
        if (chunk == 0) {
            std::this_thread::sleep_for(5ms);
            continue;
        }
        pollfd reader { m_fd, POLLIN, 0 };
        // The 50 ms timeout lets the loop return to its m_stop check even when no writer comes.
        if (::poll(&reader, 1, 50) <= 0)
            continue;
        const ssize_t n = ::read(m_fd, buffer.data(), static_cast<size_t>(chunk));
        if (n <= 0)
            continue;
        {
            std::lock_guard lock(m_mutex);
            m_bytes.append(buffer.data(), n);
            m_lastRead = std::chrono::steady_clock::now();
            // The hold is tested after every read against all bytes so far. With a 1024-byte
            // chunk, reading stops at most 1024 bytes past the moment the test asked for.
            if (m_holdWhen && m_holdWhen(m_bytes))
                m_held = true;
        }
        m_changed.notify_all();
    }
}

} // namespace testsupport
