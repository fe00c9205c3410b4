#pragma once

// The test print queues that scripts/lib/test-printers.sh creates, a stand-in
// for the receipt printer behind the raw queue, and CUPS job helpers.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <arpa/inet.h>
#include <cups/cups.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

inline const QString kRawQueue = QStringLiteral("ZelborRaw");
inline const QString kPdfQueue = QStringLiteral("ZelborPdf");
inline constexpr int kRawPort = 9109;

// Queues of CUPS' "Generic Text-Only Printer" driver: one set up as for a
// receipt roll (printer code page Windows-1252, no pagination, no margins),
// one with the driver's defaults (ASCII, 66-line pages with margins, form
// feeds). Each sends to a socket of its own on 127.0.0.1.
inline const QString kTextQueue = QStringLiteral("ZelborText");
inline constexpr int kTextPort = 9110;
inline const QString kTextAsciiQueue = QStringLiteral("ZelborTextAscii");
inline constexpr int kTextAsciiPort = 9111;

// Raw queues whose jobs wait rather than fail while their printer cannot be
// reached. Nobody listens on the port of the "switched off" one unless a test
// lets its jobs through; the job watch tests stop the other one and make it
// reject jobs.
inline const QString kOffQueue = QStringLiteral("ZelborOff");
inline constexpr int kOffPort = 9131;
inline const QString kPausedQueue = QStringLiteral("ZelborPaused");
inline constexpr int kPausedPort = 9132;

// Stands in for the receipt printer behind the raw queue (or, given another
// port, behind a text queue): accepts the connections of the CUPS socket
// backend on 127.0.0.1 and keeps the bytes of each connection as one job.
class RawPrinterListener {
public:
    RawPrinterListener()
        : RawPrinterListener(kRawPort)
    {
    }

    explicit RawPrinterListener(int port)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd_ < 0)
            return;
        int yes = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Another test program may still hold the port for a moment.
        bool bound = false;
        for (int attempt = 0; attempt < 50 && !bound; ++attempt) {
            bound = ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
            if (!bound)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!bound || ::listen(fd_, 4) != 0) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
        thread_ = std::thread([this] { run(); });
    }

    ~RawPrinterListener()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (fd_ >= 0)
            ::close(fd_);
    }

    bool listening() const { return fd_ >= 0; }

    // The bytes of the next job, waiting at most `limit` for it.
    std::optional<QByteArray> nextJob(std::chrono::milliseconds limit)
    {
        std::unique_lock lock(mutex_);
        if (!arrived_.wait_for(lock, limit, [this] { return !jobs_.empty(); }))
            return std::nullopt;
        QByteArray job = jobs_.front();
        jobs_.pop_front();
        return job;
    }

private:
    void run()
    {
        while (!stop_) {
            pollfd listener { fd_, POLLIN, 0 };
            if (::poll(&listener, 1, 100) <= 0)
                continue;
            const int conn = ::accept(fd_, nullptr, nullptr);
            if (conn < 0)
                continue;
            QByteArray bytes;
            char buffer[4096];
            while (!stop_) {
                pollfd peer { conn, POLLIN, 0 };
                if (::poll(&peer, 1, 100) <= 0)
                    continue;
                const ssize_t n = ::read(conn, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                bytes.append(buffer, n);
            }
            ::close(conn);
            {
                std::lock_guard lock(mutex_);
                jobs_.push_back(bytes);
            }
            arrived_.notify_all();
        }
    }

    int fd_ = -1;
    std::atomic<bool> stop_ { false };
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<QByteArray> jobs_;
};

bool queueExists(const QString& queue);
bool acceptsJobs(const QString& queue);
void runQuietly(const QString& program, const QStringList& args);

// Every job of the queue: id, state, format.
struct JobInfo {
    int id;
    ipp_jstate_t state;
    QString format;
};
std::vector<JobInfo> jobsOf(const QString& queue);
int lastJobId(const QString& queue);
// Polls the job until it has ended (completed, cancelled or aborted) or the
// limit passes; returns the last state seen.
ipp_jstate_t waitForJobEnd(const QString& queue, int id, std::chrono::milliseconds limit);
// Waits until the queue has no job left that is still to end.
bool waitForIdleQueue(const QString& queue, std::chrono::milliseconds limit);
// Enables the test queues, makes them accept jobs and cancels what an earlier
// run left in the raw queue.
void resetTestQueues();
// Enables the queue, makes it accept jobs and cancels what an earlier run left
// in it.
void resetQueue(const QString& queue);
// Creates (or sets up again) a raw queue sending to the device URI, enabled and
// accepting jobs; true when the queue exists afterwards (lpadmin needs admin
// rights).
bool addRawQueue(const QString& queue, const QString& deviceUri);
// Deletes the queue; true when it is gone afterwards.
bool deleteQueue(const QString& queue);

} // namespace testsupport
