#pragma once

#include <QDateTime>
#include <QString>

class Connection;

// The claim of one relay on one interface database: only the copy of the
// program that holds it relays, whatever its settings folder, its user or its
// machine (two relays on the same queue would print and copy every order
// twice).
//
// The claim is one row of a table of the program's own in the interface
// database, RELAY_LEASE (created when missing), that says who holds it (a
// random token per run, the user, the host, its boot id, the process id, the
// settings folder) and until when, by the server's clock. The holder renews
// it every cycle with one statement; another copy takes it only when it has
// expired by the server's clock, at once when it was released, or at once
// when its holder ran on this same machine since the same boot and its
// process no longer exists (a restart after the program was killed). No
// transaction stays open between statements.
class RelayLease {
public:
    // The claim lasts this long after each renewal, well above a busy cycle.
    static constexpr int kDefaultSeconds = 30;

    // Who runs a relay: what the lease row records of its holder.
    struct Identity {
        QString token; // random, one per run
        QString user;
        QString host;
        QString bootId; // /proc/sys/kernel/random/boot_id; empty where unknown
        qint64 pid = 0;
        QString folder; // the settings folder

        // This process, with a fresh token, for the settings folder given.
        static Identity ofThisProcess(const QString& folder);
    };

    // The holder as the lease row says, and its times by the server's clock.
    struct Holder {
        Identity who;
        QDateTime taken; // when this holder took the claim
        QDateTime expires;
        QDateTime serverNow; // the server's time when the row was read
    };

    explicit RelayLease(Connection& db, Identity me, int seconds = kDefaultSeconds);
    // Releases a held claim when the connection is open; never throws.
    ~RelayLease();
    RelayLease(const RelayLease&) = delete;
    RelayLease& operator=(const RelayLease&) = delete;

    // Takes or renews the claim: one statement when the table is there and
    // the holder is not a dead process of this machine. Returns held().
    // Throws DbError when the server cannot be asked (nothing is known then,
    // and held() is false).
    bool renew();
    // Gives the claim up at once (another copy may take it at its next
    // cycle). Throws DbError.
    void release();

    bool held() const { return m_held; }
    // True when the last renew() took the claim rather than extending a hold
    // of this run: another copy may have relayed since this run last did.
    bool takenAfresh() const { return m_takenAfresh; }
    // The holder read by the last renew() (this run when held); its token is
    // empty when no row could be read.
    const Holder& holder() const { return m_holder; }
    const Identity& identity() const { return m_me; }
    int seconds() const { return m_seconds; }

    // Why this copy does not relay, in the operator's words; empty when held
    // or when the last renew() failed.
    QString refusal() const;

    // True when the holder ran on this machine since its last boot and its
    // process is gone.
    static bool holderIsDeadHere(const Identity& holder, const Identity& me);

    static constexpr const char* kTable = "RELAY_LEASE";

private:
    bool attempt(const QString& deadToken);
    void readHolder();
    bool ensureTable();

    Connection& m_db;
    Identity m_me;
    int m_seconds;
    bool m_held = false;
    bool m_takenAfresh = false;
    bool m_asked = false; // the last renew() reached the server
    Holder m_holder;
};
