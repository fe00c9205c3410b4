/*
 * Keeps one relay per interface database by claiming a single row (ID 1) of RELAY_LEASE with SQL
 * run on the server. renew() sends the one EXECUTE BLOCK built by renewal() through attempt(),
 * which reads the returned row with holderOf() into m_holder and sets m_held and m_takenAfresh.
 * When that does not take the claim and the recorded holder is a vanished process on this machine
 * since this boot, renew() asks once more and names that holder's token as takeable. attempt()
 * falls back to readHolder() on a lock conflict and to ensureTable() on other errors. Every time
 * compared comes from the server's clock.
 */
#include "relay/RelayLease.h"

#include <cerrno>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <QFile>
#include <QRandomGenerator>
#include <QStringList>
#include <QSysInfo>

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "text/Formatting.h"

namespace {

// Column widths of the lease row; longer values are cut to fit.
constexpr int kTokenWidth = 32;
constexpr int kUserWidth = 64;
constexpr int kHostWidth = 255;
constexpr int kBootIdWidth = 36;
constexpr int kFolderWidth = 1000;

// A released or expired claim keeps its holder's row; a claim whose expiry
// lies further ahead than its own length plus this margin can only come from
// a server clock set back, and is taken as expired.
constexpr int kClockStepSeconds = 60;

// Column sizes match the widths above, so a value cut by quoted() fits; LEASE_SECONDS is stored so
// the clock-step test can use the holder's own length rather than this run's.
const QStringList kCreate { QStringLiteral("CREATE TABLE RELAY_LEASE ("),
    QStringLiteral("  ID INTEGER NOT NULL PRIMARY KEY,"), QStringLiteral("  TOKEN VARCHAR(32),"),
    QStringLiteral("  USER_NAME VARCHAR(64),"), QStringLiteral("  HOST_NAME VARCHAR(255),"),
    QStringLiteral("  BOOT_ID VARCHAR(36),"), QStringLiteral("  PID BIGINT,"),
    QStringLiteral("  FOLDER VARCHAR(1000),"), QStringLiteral("  TAKEN TIMESTAMP,"),
    QStringLiteral("  LEASE_SECONDS INTEGER,"), QStringLiteral("  EXPIRES TIMESTAMP)") };

// Shared by the block's final SELECT INTO and by readHolder(), so holderOf() finds the same names
// in both results.
const QString kColumns = QStringLiteral("TOKEN, USER_NAME, HOST_NAME, BOOT_ID, PID, FOLDER, TAKEN, EXPIRES");

// Cuts to the column width before quoting, so the limit counts characters of the value itself, not
// of the quoted literal.
QString quoted(const QString& text, int width)
{
    return SqlQuote(text.left(width));
}

// Names the effective user; when the uid has no passwd entry, the number itself is recorded.
QString userName()
{
    const uid_t uid = geteuid();
    if (const passwd* entry = getpwuid(uid))
        return QString::fromLocal8Bit(entry->pw_name);
    return QString::number(uid);
}

// Empty when the file cannot be opened; holderIsDeadHere() then never judges a holder dead, since
// it needs equal non-empty boot ids.
QString readBootId()
{
    QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll()).trimmed();
}

// One statement: takes the claim when it is this run's, free, expired by the
// server's clock, or held by deadToken; creates the row when there is none;
// returns the row as it is then, whether this run held it before, and the
// server's time.
QStringList renewal(const RelayLease::Identity& me, int seconds, const QString& deadToken)
{
    const QString token = quoted(me.token, kTokenWidth);
    const QString values = QStringList { token, quoted(me.user, kUserWidth), quoted(me.host, kHostWidth),
        quoted(me.bootId, kBootIdWidth), QString::number(me.pid), quoted(me.folder, kFolderWidth) }
                               .join(QStringLiteral(", "));
    // The server computes the expiry, e.g. seconds 30 gives the server's now plus 30 s, so no
    // client clock enters any comparison.
    const QString expires = QStringLiteral("DATEADD(%1 SECOND TO CURRENT_TIMESTAMP)").arg(seconds);
    // Takeable when it is this run's, never set, past, or too far ahead: with the holder's
    // LEASE_SECONDS 30 and the 60 s margin, an EXPIRES more than 90 s after the server's now can
    // only follow a clock set back, and counts as expired.
    QString takeable = QStringLiteral("TOKEN = %1 OR EXPIRES IS NULL OR EXPIRES < CURRENT_TIMESTAMP "
                                      "OR EXPIRES > DATEADD(COALESCE(LEASE_SECONDS, 0) + %2 SECOND TO "
                                      "CURRENT_TIMESTAMP)")
                           .arg(token)
                           .arg(kClockStepSeconds);
    // Only renew()'s second try passes a token, that of a holder judged dead on this machine.
    if (!deadToken.isEmpty())
        takeable += QStringLiteral(" OR TOKEN = %1").arg(quoted(deadToken, kTokenWidth));
    // CONTINUED is read before the update, so it is 1 only when the row already carried this run's
    // token; TAKEN is chosen against the row's old token, so a renewal keeps the first taking time
    // while a takeover restamps it. The closing SELECT reports whoever holds the row afterwards,
    // with the server's time, as one row.
    return {
        QStringLiteral("EXECUTE BLOCK RETURNS (CONTINUED INTEGER, TOKEN VARCHAR(32), USER_NAME VARCHAR(64), "
                       "HOST_NAME VARCHAR(255), BOOT_ID VARCHAR(36), PID BIGINT, FOLDER VARCHAR(1000), "
                       "TAKEN TIMESTAMP, EXPIRES TIMESTAMP, SERVER_NOW TIMESTAMP) AS BEGIN"),
        QStringLiteral("CONTINUED = 0;"),
        QStringLiteral("SELECT 1 FROM RELAY_LEASE WHERE ID = 1 AND TOKEN = %1 INTO :CONTINUED;").arg(token),
        QStringLiteral("UPDATE RELAY_LEASE SET TAKEN = IIF(TOKEN = %1, TAKEN, CURRENT_TIMESTAMP), "
                       "TOKEN = %1, USER_NAME = %2, HOST_NAME = %3, BOOT_ID = %4, PID = %5, FOLDER = %6, "
                       "LEASE_SECONDS = %7, EXPIRES = %8")
                .arg(token, quoted(me.user, kUserWidth), quoted(me.host, kHostWidth),
                    quoted(me.bootId, kBootIdWidth), QString::number(me.pid), quoted(me.folder, kFolderWidth),
                    QString::number(seconds), expires),
        QStringLiteral("  WHERE ID = 1 AND (%1);").arg(takeable),
        QStringLiteral("IF (ROW_COUNT = 0 AND NOT EXISTS (SELECT 1 FROM RELAY_LEASE WHERE ID = 1)) THEN BEGIN"),
        QStringLiteral("  INSERT INTO RELAY_LEASE (ID, TOKEN, USER_NAME, HOST_NAME, BOOT_ID, PID, FOLDER, TAKEN, "
                       "LEASE_SECONDS, EXPIRES) VALUES (1, %1, CURRENT_TIMESTAMP, %2, %3);")
                .arg(values, QString::number(seconds), expires),
        // Another copy made the row at the same moment: it holds the claim.
        QStringLiteral("  WHEN ANY DO CONTINUED = 0;"),
        QStringLiteral("END"),
        QStringLiteral("SELECT %1 FROM RELAY_LEASE WHERE ID = 1 INTO "
                       ":TOKEN, :USER_NAME, :HOST_NAME, :BOOT_ID, :PID, :FOLDER, :TAKEN, :EXPIRES;")
                .arg(kColumns),
        QStringLiteral("SERVER_NOW = CURRENT_TIMESTAMP;"),
        QStringLiteral("SUSPEND;"),
        QStringLiteral("END"),
    };
}

// The token is trimmed because attempt() and readHolder() compare it for equality with this run's
// token.
RelayLease::Holder holderOf(const Query& q)
{
    RelayLease::Holder h;
    h.who.token = q.fieldAsText(QStringLiteral("TOKEN")).trimmed();
    h.who.user = q.fieldAsText(QStringLiteral("USER_NAME"));
    h.who.host = q.fieldAsText(QStringLiteral("HOST_NAME"));
    h.who.bootId = q.fieldAsText(QStringLiteral("BOOT_ID"));
    h.who.pid = q.field(QStringLiteral("PID")).toLongLong();
    h.who.folder = q.fieldAsText(QStringLiteral("FOLDER"));
    h.taken = q.field(QStringLiteral("TAKEN")).toDateTime();
    h.expires = q.field(QStringLiteral("EXPIRES")).toDateTime();
    h.serverNow = q.field(QStringLiteral("SERVER_NOW")).toDateTime();
    return h;
}

// Signal 0 only checks that the process exists. Only ESRCH counts as gone, so a process kill() may
// not signal (EPERM) is still taken as alive. Non-positive pids, or pids that do not fit pid_t,
// are never judged gone, since kill() gives such values a group meaning.
bool processGone(qint64 pid)
{
    if (pid <= 0 || pid != static_cast<pid_t>(pid))
        return false;
    return ::kill(static_cast<pid_t>(pid), 0) == -1 && errno == ESRCH;
}

} // namespace

// Four random 32-bit words, each as eight zero-padded hex digits, make a 32-character token that
// fills kTokenWidth exactly.
RelayLease::Identity RelayLease::Identity::ofThisProcess(const QString& folder)
{
    Identity me;
    QRandomGenerator* random = QRandomGenerator::system();
    for (int i = 0; i < 4; ++i)
        me.token += QStringLiteral("%1").arg(random->generate(), 8, 16, QLatin1Char('0'));
    me.user = userName();
    me.host = QSysInfo::machineHostName();
    me.bootId = readBootId();
    me.pid = static_cast<qint64>(getpid());
    me.folder = folder;
    return me;
}

RelayLease::RelayLease(Connection& db, Identity me, int seconds)
    : m_db(db)
    , m_me(std::move(me))
    , m_seconds(seconds)
{
}

// Gives back only a held claim and only over an open connection; errors are swallowed because a
// destructor must not throw, and an unreleased claim lapses after its seconds.
RelayLease::~RelayLease()
{
    if (!m_held || !m_db.isOpen())
        return;
    try {
        release();
    } catch (...) {
        // The claim expires by itself.
    }
}

// The flags are cleared first, so a thrown DbError leaves held() false and refusal() empty;
// m_asked turns true only after the server has answered.
bool RelayLease::renew()
{
    m_held = false;
    m_takenAfresh = false;
    m_asked = false;
    bool held = attempt(QString());
    // A second try happens only when a row was read and its holder is another process on this
    // machine, since this boot, that is gone; its token is then takeable at once instead of after
    // expiry.
    if (!held && !m_holder.who.token.isEmpty() && holderIsDeadHere(m_holder.who, m_me))
        held = attempt(m_holder.who.token);
    m_asked = true;
    return held;
}

bool RelayLease::attempt(const QString& deadToken)
{
    Query q(m_db, QStringLiteral("RelayLease"));
    q.setSql(renewal(m_me, m_seconds, deadToken));
    try {
        q.open();
    } catch (const DbError& e) {
        // A lost connection goes to the caller, since nothing is known of the claim then.
        if (e.connectionLost())
            throw;
        if (IsLockConflict(e.code())) {
            // Another copy wrote the row at the same moment: whoever it is
            // now holds the claim.
            readHolder();
            return m_held;
        }
        // The table is missing (dropped, or a first start): made again, and
        // asked once more.
        if (!ensureTable())
            throw;
        // The retry has no handler, so a second failure reaches the caller.
        q.setSql(renewal(m_me, m_seconds, deadToken));
        q.open();
    }
    m_holder = holderOf(q);
    m_held = m_holder.who.token == m_me.token;
    // CONTINUED 0 with our token means this statement took the row, by update or insert, rather
    // than extending this run's hold.
    m_takenAfresh = m_held && q.fieldAsInteger(QStringLiteral("CONTINUED")) == 0;
    return m_held;
}

// Joined from RDB$DATABASE, which has exactly one row, so a missing lease row still gives one
// result row, with nulls.
void RelayLease::readHolder()
{
    Query q(m_db, QStringLiteral("RelayLease"));
    q.setSql({ QStringLiteral("SELECT %1, CURRENT_TIMESTAMP AS SERVER_NOW FROM RDB$DATABASE "
                              "LEFT JOIN RELAY_LEASE ON ID = 1")
            .arg(kColumns) });
    q.open();
    m_holder = holderOf(q);
    // Held only when the row is still this run's and has not expired.
    m_held = m_holder.who.token == m_me.token && m_holder.expires > m_holder.serverNow;
    m_takenAfresh = false;
}

// True when the table was absent and creation was tried, even if creation failed because another
// copy made it meanwhile; false when it already existed.
bool RelayLease::ensureTable()
{
    Query q(m_db, QStringLiteral("RelayLease"));
    q.setSql({ QStringLiteral("select count(*) as N from rdb$relations where rdb$relation_name = 'RELAY_LEASE'") });
    q.open();
    if (q.fieldAsInteger(QStringLiteral("N")) != 0)
        return false;
    q.setSql(kCreate);
    try {
        q.execute();
    } catch (const DbError& e) {
        if (e.connectionLost())
            throw;
        // Another copy made it at the same moment.
    }
    return true;
}

// Backdates EXPIRES by a second instead of deleting, so the row still names its last holder and
// the next copy finds it expired at once; the token test leaves another copy's claim alone. m_held
// drops only after the update went through.
void RelayLease::release()
{
    Query q(m_db, QStringLiteral("RelayLease"));
    q.setSql({ QStringLiteral("UPDATE RELAY_LEASE SET EXPIRES = DATEADD(-1 SECOND TO CURRENT_TIMESTAMP) "
                              "WHERE ID = 1 AND TOKEN = %1")
            .arg(quoted(m_me.token, kTokenWidth)) });
    q.execute();
    m_held = false;
}

// A holder without a token means no row could be read, so the message names nobody.
QString RelayLease::refusal() const
{
    if (m_held || !m_asked)
        return {};
    if (m_holder.who.token.isEmpty())
        return QStringLiteral("outra cópia do programa está enviando deste banco");
    return QStringLiteral("outra cópia do programa está enviando deste banco (usuário %1 em %2, pasta %3)")
        .arg(m_holder.who.user, m_holder.who.host, m_holder.who.folder);
}

// Every test must pass: a known boot id, the same host and boot, a pid other than ours, and no
// such process now.
bool RelayLease::holderIsDeadHere(const Identity& holder, const Identity& me)
{
    return !holder.bootId.isEmpty() && holder.host == me.host && holder.bootId == me.bootId
        && holder.pid != me.pid && processGone(holder.pid);
}
