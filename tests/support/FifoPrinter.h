#pragma once

// Stands in for a printer device behind a port path: a named pipe (FIFO) that
// the test itself holds open for reading and writing from start to end, so
// that the program's open always finds a reader and the reader never sees an
// end of file, whatever becomes of the program. A thread captures every byte
// written to it, in order.
//
// The pipe is shrunk to one page (4096 bytes): a document longer than that
// keeps the writer inside its write until the reader has drained the rest.
// `holdWhen` lets a test stop reading at a moment of its choosing (say, when
// what was read ends in the middle of a document), so that a writer still in
// its write stays there until the test has done what it wants (kill it).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include <QByteArray>
#include <QString>

namespace testsupport {

class FifoPrinter {
public:
    // Creates the FIFO at the path (replacing nothing: the path must not
    // exist) and starts capturing. ok() tells whether all of it worked.
    explicit FifoPrinter(const QString& path);
    ~FifoPrinter();
    FifoPrinter(const FifoPrinter&) = delete;
    FifoPrinter& operator=(const FifoPrinter&) = delete;

    bool ok() const { return m_fd >= 0 && m_capacity > 0; }
    QString error() const { return m_error; }
    // The pipe's capacity in bytes, as the kernel set it.
    int capacity() const { return m_capacity; }

    // Everything read so far.
    QByteArray bytes() const;

    // From now on the reader takes at most `chunk` bytes a read, and after
    // each read asks `stop` about everything read so far; when it answers
    // true, the reader stops reading (the pipe fills, a writer blocks) until
    // release().
    void holdWhen(std::function<bool(const QByteArray&)> stop, int chunk = 1024);
    // Waits at most `limit` for the reader to stop as holdWhen asked.
    bool waitHeld(std::chrono::milliseconds limit);
    // Ends holdWhen: the reader drains the pipe at full speed again.
    void release();

    // Waits until nothing more arrived for `quiet`, at most `limit` in all;
    // true when it went quiet.
    bool waitQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds limit) const;

private:
    void run();

    int m_fd = -1;
    int m_capacity = 0;
    QString m_error;
    std::atomic<bool> m_stop { false };
    std::thread m_thread;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    QByteArray m_bytes;
    std::chrono::steady_clock::time_point m_lastRead;
    std::function<bool(const QByteArray&)> m_holdWhen;
    int m_chunk = 65536;
    bool m_held = false;
};

} // namespace testsupport
