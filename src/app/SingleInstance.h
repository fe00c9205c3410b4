#pragma once

#include <QString>

// Keeps a second copy of the program from running: one lock per user login,
// and one per settings folder that holds whatever the user.
//
// Each lock is an exclusive open-file-description lock on a lock file, held
// for the rest of the process's life. The kernel drops it when the process ends
// in any way (SIGKILL included), so a copy that died leaves nothing behind that
// blocks the next start.
//
// The user's lock file sits in a folder of that user alone, named after the
// user id and nothing else (no environment variable), so every copy a user
// starts, from the desktop, a terminal, su or a service, meets the same file:
// /tmp/zelbor-<uid>/. The folder is created with mode 0700 and used only when
// it is a real folder (not a symbolic link) owned by the user and closed to
// everyone else; a folder another user planted there makes the lock
// Unavailable instead of being trusted.
//
// The folder lock is a file in a folder every user of the site shares (the
// settings folder, which names the databases): two relays on the same
// databases would print and move every order twice, whoever started them.
// Its file is created readable and writable by everyone. A copy that may
// only read it takes a read lock, which still excludes every writer, and then
// gives up when any other copy holds a lock as well.
class SingleInstance {
public:
    enum class Result {
        Acquired, // this process is the first copy and now holds the lock
        AlreadyRunning, // another process holds the lock
        Unavailable, // the lock could not be set up safely; error() tells why
    };

    // The lock of the current user, named name.
    explicit SingleInstance(const QString& name);
    // The lock of a folder shared by every user: the file name inside it.
    SingleInstance(const QString& name, const QString& sharedFolder);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Tries the lock once, without waiting. Calling it again after Acquired
    // returns Acquired without touching the lock.
    Result tryAcquire();
    // Lets the lock go (a refused copy holds nothing while it says so).
    void release();

    Result result() const { return m_result; }
    QString path() const { return m_path; }
    // Why the lock is Unavailable, for the operator; empty otherwise.
    QString error() const { return m_error; }

    // The folder of the current user's lock files: /tmp/zelbor-<uid>.
    static QString userFolder();
    // The lock file of the current user for a name.
    static QString lockPath(const QString& name);
    // The lock file for a name in a shared folder.
    static QString folderLockPath(const QString& sharedFolder, const QString& name);

    // Whether some process holds a lock on that file right now. Asks the
    // kernel without taking the lock, so it never disturbs the holder.
    static bool isHeld(const QString& path);

private:
    Result acquireUserLock();
    Result acquireFolderLock();
    Result lockOpenFile(bool readOnly);
    Result unavailable(const QString& why);

    QString m_folder;
    QString m_path;
    bool m_shared = false;
    int m_folderFd = -1;
    int m_fd = -1;
    Result m_result = Result::Unavailable;
    QString m_error;
};

// The program's two locks, taken together: the settings folder's, then the
// user's. Either both are held or neither is.
class InstanceLocks {
public:
    InstanceLocks(const QString& name, const QString& settingsFolder);

    // Acquired when both are held; otherwise the first lock's answer that was
    // not Acquired, and nothing is held.
    SingleInstance::Result acquire();
    // The reason when acquire() returned Unavailable.
    QString error() const { return m_error; }

    const SingleInstance& folderLock() const { return m_folder; }
    const SingleInstance& userLock() const { return m_user; }

private:
    SingleInstance m_folder;
    SingleInstance m_user;
    QString m_error;
};
