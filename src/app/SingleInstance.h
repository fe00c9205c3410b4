#pragma once

#include <QString>

// Keeps a second copy of the program from running under the same user login.
//
// The first copy takes an exclusive lock on a per-user lock file and holds it
// for the rest of its life. The lock is an open-file-description lock: the
// kernel drops it when the process ends in any way (SIGKILL included), so a
// copy that died leaves nothing behind that blocks the next start. The file
// lives in $XDG_RUNTIME_DIR when that is set, else in /tmp with the user id in
// its name, so two users each run their own copy.
class SingleInstance {
public:
    enum class Result {
        Acquired, // this process is the first copy and now holds the lock
        AlreadyRunning, // another process holds the lock
        Unavailable, // the lock file could not be opened or locked: run unprotected
    };

    explicit SingleInstance(const QString& name);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Tries the lock once, without waiting. Calling it again after Acquired
    // returns Acquired without touching the lock.
    Result tryAcquire();

    Result result() const { return m_result; }
    QString path() const { return m_path; }

    // The lock file used for a name under the current environment and user.
    static QString lockPath(const QString& name);

    // Whether some process holds the lock of that path right now. Asks the
    // kernel without taking the lock, so it never disturbs the holder.
    static bool isHeld(const QString& path);

private:
    QString m_path;
    int m_fd = -1;
    Result m_result = Result::Unavailable;
    bool m_tried = false;
};
