/*
 * Keeps a durable journal of relay print tickets in the interface database. Each ticket, a bill or
 * a kitchen order, is one RELAY_TICKET row with its queue rows in RELAY_ITEM, and reprints go to
 * RELAY_REPRINT. load() makes or completes the tables and reads every open ticket (STATE 0) into
 * m_open, while m_rowOwners maps each held queue row's key and version to its ticket. claim()
 * numbers new entries from the RELAY_TICKET_ID generator and inserts them in one transaction; a
 * send is marked begun before printing and done afterwards, and done sends and items not yet
 * written wait in m_returned, m_unrecordedSends and m_unrecordedDone until a write or committed()
 * clears them. A finished entry leaves m_open through forget(); divert(), recordWithdrawn() and
 * recordKept() move a kitchen send to a fallback printer in a third column set, and history() and
 * doneKitchenSends() read rows back for display.
 */
#include "relay/RelayJournal.h"

#include <algorithm>

#include "db/Batch.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "relay/ConferenceBill.h"
#include "text/Formatting.h"

namespace {

// A literal holds at most this many characters; longer documents are
// appended in parts.
constexpr int kLiteralPart = 8000;
// Upper bound in seconds for RetryPauseSeconds; the doubling pause stops growing here.
constexpr int kMaxFailurePause = 60;
// Length that fitted() cuts error and note texts to, matching the ERROR and NOTE columns.
constexpr int kErrorLength = 1000;

// Send columns are numbered 1 to 3: SENDS counts the ticket's own sends (1 or 2), and the third
// set holds only a fallback send. KIND is 'B' or 'K', and STATE is 0 while the ticket is open and
// 1 once it has ended.
const QString kCreateTicket = {
    QStringLiteral("CREATE TABLE RELAY_TICKET (\n"
                   "  ID BIGINT NOT NULL PRIMARY KEY,\n"
                   "  KIND CHAR(1) NOT NULL,\n"
                   "  CREATED TIMESTAMP NOT NULL,\n"
                   "  TABLE_KEY VARCHAR(1000) CHARACTER SET WIN1252,\n"
                   "  WAITER_CODE VARCHAR(100) CHARACTER SET WIN1252,\n"
                   "  WAITER_NAME VARCHAR(1000) CHARACTER SET WIN1252,\n"
                   "  SLOT INTEGER,\n"
                   "  FONT_SIZE INTEGER,\n"
                   "  PREAMBLE VARCHAR(1000) CHARACTER SET WIN1252,\n"
                   "  LINE_COUNT INTEGER,\n"
                   "  DOC BLOB SUB_TYPE TEXT CHARACTER SET WIN1252,\n"
                   "  SENDS INTEGER,\n"
                   "  DEST1 VARCHAR(1000) CHARACTER SET WIN1252,\n"
                   "  PORT1 VARCHAR(1000) CHARACTER SET WIN1252,\n"
                   "  SENT1 INTEGER,\n"
                   "  DEST2 VARCHAR(1000) CHARACTER SET WIN1252,\n"
                   "  PORT2 VARCHAR(1000) CHARACTER SET WIN1252,\n"
                   "  SENT2 INTEGER,\n"
                   "  BEGUN1 INTEGER,\n"
                   "  BEGUN2 INTEGER,\n"
                   "  REQUEST_KEY VARCHAR(16),\n"
                   "  REQUEST_VERSION BIGINT,\n"
                   "  REQUEST_ID INTEGER,\n"
                   "  REQUEST_DELETED INTEGER,\n"
                   "  STATE INTEGER NOT NULL,\n"
                   "  DISMISSED INTEGER,\n"
                   "  DISCARDED INTEGER,\n"
                   "  ERROR VARCHAR(1000) CHARACTER SET WIN1252,\n"
                   "  FAILURES INTEGER,\n"
                   "  NEXT_TRY TIMESTAMP,\n"
                   "  FALLBACK_OF INTEGER,\n"
                   "  FALLBACK_STATE INTEGER,\n"
                   "  FALLBACK_AT TIMESTAMP,\n"
                   "  DEST3 VARCHAR(1000) CHARACTER SET WIN1252,\n"
                   "  PORT3 VARCHAR(1000) CHARACTER SET WIN1252,\n"
                   "  SENT3 INTEGER,\n"
                   "  BEGUN3 INTEGER)"),
};
// One row per queue row printed on a ticket, keyed by ticket and position; DONE is set once the
// row has been handed on, and an ended ticket's rows keep whatever flag they last had.
const QString kCreateItem = {
    QStringLiteral("CREATE TABLE RELAY_ITEM (\n"
                   "  TICKET_ID BIGINT NOT NULL,\n"
                   "  POS INTEGER NOT NULL,\n"
                   "  ROW_KEY VARCHAR(16) NOT NULL,\n"
                   "  ROW_VERSION BIGINT,\n"
                   "  SUITE_ID INTEGER NOT NULL,\n"
                   "  QUEUE_ID INTEGER,\n"
                   "  MESA VARCHAR(1000) CHARACTER SET WIN1252,\n"
                   "  CODIGO VARCHAR(1000) CHARACTER SET WIN1252,\n"
                   "  NOMEP VARCHAR(1000) CHARACTER SET WIN1252,\n"
                   "  TEXTO VARCHAR(1000) CHARACTER SET WIN1252,\n"
                   "  QUANT DOUBLE PRECISION,\n"
                   "  VALOR DOUBLE PRECISION,\n"
                   "  VEND INTEGER,\n"
                   "  VEND_TEXT VARCHAR(100) CHARACTER SET WIN1252,\n"
                   "  DONE INTEGER NOT NULL,\n"
                   "  PRIMARY KEY (TICKET_ID, POS))"),
};
// history() and doneKitchenSends() both filter tickets by CREATED.
const QString kCreateIndex = QStringLiteral("CREATE INDEX RELAY_TICKET_CREATED ON RELAY_TICKET (CREATED)");
// A reprint: one row each, written when it was sent (or failed), never
// changed afterwards. Its id is drawn from RELAY_TICKET_ID, so that a
// reprint's print job title is as unique as a ticket's.
const QString kCreateReprint = {
    QStringLiteral("CREATE TABLE RELAY_REPRINT (\n"
                   "  ID BIGINT NOT NULL PRIMARY KEY,\n"
                   "  TICKET_ID BIGINT NOT NULL,\n"
                   "  CREATED TIMESTAMP NOT NULL,\n"
                   "  DEST VARCHAR(1000) CHARACTER SET WIN1252,\n"
                   "  PORT VARCHAR(1000) CHARACTER SET WIN1252,\n"
                   "  JOB_TITLE VARCHAR(1000) CHARACTER SET WIN1252,\n"
                   "  ERROR VARCHAR(1000) CHARACTER SET WIN1252,\n"
                   "  NOTE VARCHAR(1000) CHARACTER SET WIN1252)"),
};
// history() filters reprints by CREATED the same way.
const QString kCreateReprintIndex
    = QStringLiteral("CREATE INDEX RELAY_REPRINT_CREATED ON RELAY_REPRINT (CREATED)");

// Columns added after the first journals were made: an older journal gets
// them when the program starts.
struct AddedColumn {
    // Compared with names read from the system tables, so each must be spelled in upper case
    // exactly as stored there.
    const char* table;
    // Pasted as is into an ALTER TABLE statement, together with the table name.
    const char* column;
    // Column type in the database's own syntax, also pasted into the ALTER statement.
    const char* type;
};
// Each column is checked on its own and added only to a table that already existed; a table
// created in the same start already has all of them from its CREATE statement.
constexpr AddedColumn kAddedColumns[] = {
    { "RELAY_TICKET", "BEGUN1", "INTEGER" },
    { "RELAY_TICKET", "BEGUN2", "INTEGER" },
    { "RELAY_TICKET", "REQUEST_VERSION", "BIGINT" },
    { "RELAY_ITEM", "ROW_VERSION", "BIGINT" },
    // A kitchen ticket sent to its slot's fallback printer: which send it
    // replaced (1 or 2), how far it went (FallbackState), when, and the
    // fallback send itself.
    { "RELAY_TICKET", "FALLBACK_OF", "INTEGER" },
    { "RELAY_TICKET", "FALLBACK_STATE", "INTEGER" },
    { "RELAY_TICKET", "FALLBACK_AT", "TIMESTAMP" },
    { "RELAY_TICKET", "DEST3", "VARCHAR(1000) CHARACTER SET WIN1252" },
    { "RELAY_TICKET", "PORT3", "VARCHAR(1000) CHARACTER SET WIN1252" },
    { "RELAY_TICKET", "SENT3", "INTEGER" },
    { "RELAY_TICKET", "BEGUN3", "INTEGER" },
    { "RELAY_TICKET", "DISCARDED", "INTEGER" },
};

// FALLBACK_STATE values.
int fallbackCode(RelayJournal::Fallback::State state)
{
    // These codes are what FALLBACK_STATE stores and must stay in step with fallbackState() below.
    switch (state) {
    case RelayJournal::Fallback::State::None:
        return 0;
    case RelayJournal::Fallback::State::Withdrawing:
        return 1;
    case RelayJournal::Fallback::State::Withdrawn:
        return 2;
    case RelayJournal::Fallback::State::Kept:
        return 3;
    }
    // Reached only for a value outside the enumerators, which is then stored as no fallback.
    return 0;
}

// Any code other than 1 to 3, 0 included, reads as None, and readEntry then leaves the ticket
// without a fallback.
RelayJournal::Fallback::State fallbackState(int code)
{
    switch (code) {
    case 1:
        return RelayJournal::Fallback::State::Withdrawing;
    case 2:
        return RelayJournal::Fallback::State::Withdrawn;
    case 3:
        return RelayJournal::Fallback::State::Kept;
    default:
        return RelayJournal::Fallback::State::None;
    }
}

// What a column of texts holds at most.
constexpr int kTextColumn = 1000;

// Texts of the journal are stored escaped, so that every line, control
// characters included, reads back exactly: a backslash doubled, a character
// below 32 as \xHH.
QString escaped(const QString& text)
{
    // Worked example: the text a\b followed by a newline becomes a\\b\x0a, seven characters;
    // characters from 32 upwards are kept unchanged.
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == QLatin1Char('\\'))
            out.append(QLatin1String("\\\\"));
        else if (c.unicode() < 32)
            out.append(QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0')));
        else
            out.append(c);
    }
    // Since a newline always turns into \x0a, the result never holds a raw LF, which joinedLines
    // relies on.
    return out;
}

// The escaped text cut to what a column holds, never inside an escape: a
// value too long for its column (a port path, a name) cannot keep a ticket
// from being recorded.
QString fitted(const QString& text, int length = kTextColumn)
{
    // Each character is escaped on its own, so the cut falls between whole escapes. With length
    // 1000 and 998 plain characters followed by a newline, the four-character \x0a does not fit
    // and the result stops at 998.
    QString out;
    for (QChar c : text) {
        const QString one = escaped(QString(c));
        // The loop stops at the first character that does not fit, even if a shorter one follows.
        if (out.size() + one.size() > length)
            break;
        out.append(one);
    }
    return out;
}

QString unescaped(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A lone backslash at the very end, or any other character, is copied through.
        if (c != QLatin1Char('\\') || i + 1 >= text.size()) {
            out.append(c);
        } else if (text.at(i + 1) == QLatin1Char('\\')) {
            out.append(c);
            ++i;
        } else if (text.at(i + 1) == QLatin1Char('x') && i + 3 < text.size()) {
            out.append(QChar(text.mid(i + 2, 2).toUShort(nullptr, 16)));
            i += 3;
        } else {
            // A backslash followed by anything else is kept as a plain character.
            out.append(c);
        }
    }
    return out;
}

// Lines joined by LF, each escaped.
QString joinedLines(const QStringList& lines)
{
    // Joined with raw LF only as separators, which splitLines splits on again.
    QStringList parts;
    parts.reserve(lines.size());
    for (const QString& line : lines)
        parts.append(escaped(line));
    return parts.join(QLatin1Char('\n'));
}

// Returns exactly count lines, padded with empty ones or cut: the text a LF b with count 3 gives
// a, b and an empty line. A count of zero or less gives an empty list.
QStringList splitLines(const QString& text, int count)
{
    if (count <= 0)
        return {};
    QStringList lines;
    for (const QString& part : text.split(QLatin1Char('\n')))
        lines.append(unescaped(part));
    while (lines.size() < count)
        lines.append(QString());
    return lines.mid(0, count);
}

QString quoted(const QString& text)
{
    // Every text literal in the statements built here goes through this one place.
    return SqlQuote(text);
}

QString number(double value)
{
    // Seventeen significant digits so that a double is written with enough precision to read back
    // unchanged.
    return QString::number(value, 'g', 17);
}

QString optionalInt(std::optional<int> value)
{
    // No value is written as SQL NULL, so QUEUE_ID and REQUEST_ID stay NULL rather than 0.
    return value ? QString::number(*value) : QStringLiteral("NULL");
}

QString stamp(const QDateTime& moment)
{
    // A cleared time, such as a reset nextTry, is stored as NULL.
    if (!moment.isValid())
        return QStringLiteral("NULL");
    // Milliseconds are kept so that the order of entries created within one second survives.
    return quoted(moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
}

QString kindCode(RelayJournal::Kind kind)
{
    // Every kind other than Bill is stored as 'K'; readEntry reads only 'B' as a bill.
    return kind == RelayJournal::Kind::Bill ? QStringLiteral("B") : QStringLiteral("K");
}

// A stored printer control line counts only when it is one the settings
// make (the bill's control codes); anything else is dropped.
QStringList trustedPreamble(const QStringList& stored)
{
    // A line is kept only if it equals the control line the settings produce for code 1, 2 or 3
    // and that line is not empty; repeats of a valid line are each kept.
    QStringList out;
    for (const QString& line : stored)
        for (const char* code : { "1", "2", "3" })
            if (line == BillControlLine(QString::fromLatin1(code)) && !line.isEmpty()) {
                out.append(line);
                break;
            }
    return out;
}

std::optional<qint64> optionalBig(const Query& q, const QString& name)
{
    // A field that comes back as an invalid variant gives no value, so a NULL version stays
    // distinct from version 0.
    const QVariant v = q.field(name);
    if (!v.isValid())
        return std::nullopt;
    return v.toLongLong();
}

QString optionalBigText(std::optional<qint64> value)
{
    return value ? QString::number(*value) : QStringLiteral("NULL");
}

// The key under which an open entry holds a queue row: its row key and
// record version; rows recorded without a version by their key alone.
QString identity(const QString& rowKey, std::optional<qint64> version)
{
    // Row key AB12 with version 7 gives AB12/7; without a version it is AB12 alone.
    return version ? rowKey + QLatin1Char('/') + QString::number(*version) : rowKey;
}

// Rebuilds an Entry from one RELAY_TICKET row of the current query position; items are read
// separately by the caller.
RelayJournal::Entry readEntry(const Query& q)
{
    RelayJournal::Entry e;
    e.id = q.field(QStringLiteral("ID")).toLongLong();
    e.kind = q.fieldAsText(QStringLiteral("KIND")) == QLatin1String("B") ? RelayJournal::Kind::Bill
                                                                         : RelayJournal::Kind::Kitchen;
    e.created = q.field(QStringLiteral("CREATED")).toDateTime();
    e.tableKey = unescaped(q.fieldAsText(QStringLiteral("TABLE_KEY")));
    e.waiterCode = unescaped(q.fieldAsText(QStringLiteral("WAITER_CODE")));
    e.waiterName = unescaped(q.fieldAsText(QStringLiteral("WAITER_NAME")));
    e.slot = q.fieldAsInteger(QStringLiteral("SLOT"));
    e.document.font.pointSize = q.fieldAsInteger(QStringLiteral("FONT_SIZE"));
    // The stored preamble is split on its separators: two LF characters give three lines.
    const QString preamble = q.fieldAsText(QStringLiteral("PREAMBLE"));
    // Printer control bytes come from the settings only: a row written into
    // the journal by someone else cannot send them to a printer.
    if (!preamble.isEmpty())
        e.preamble = trustedPreamble(
            splitLines(preamble, static_cast<int>(preamble.count(QLatin1Char('\n'))) + 1));
    // The stored count decides how many document lines are rebuilt; a damaged count is kept within
    // 0 to 100000.
    const int lineCount = std::clamp(q.fieldAsInteger(QStringLiteral("LINE_COUNT")), 0, 100000);
    for (const QString& line : splitLines(q.fieldAsText(QStringLiteral("DOC")), lineCount))
        e.document.lines.append(BlankControlCharacters(line));
    const int sends = q.fieldAsInteger(QStringLiteral("SENDS"));
    // At most the first two send column sets are read as the ticket's own sends; the third belongs
    // to a fallback only.
    for (int i = 1; i <= sends && i <= 2; ++i) {
        RelayJournal::Send send;
        send.destination = unescaped(q.fieldAsText(QStringLiteral("DEST%1").arg(i)));
        send.portPath = unescaped(q.fieldAsText(QStringLiteral("PORT%1").arg(i)));
        send.done = q.fieldAsInteger(QStringLiteral("SENT%1").arg(i)) != 0;
        // A journal from before sends were recorded one by one says nothing
        // of them: such a send counts as in doubt.
        const QVariant begun = q.field(QStringLiteral("BEGUN%1").arg(i));
        // A send already done is never in doubt; a NULL BEGUN value reads as begun.
        send.begun = !send.done && (!begun.isValid() || begun.toLongLong() != 0);
        e.sends.append(send);
    }
    e.requestKey = q.fieldAsText(QStringLiteral("REQUEST_KEY"));
    e.requestVersion = optionalBig(q, QStringLiteral("REQUEST_VERSION"));
    if (q.field(QStringLiteral("REQUEST_ID")).isValid())
        e.requestId = q.fieldAsInteger(QStringLiteral("REQUEST_ID"));
    e.requestDeleted = q.fieldAsInteger(QStringLiteral("REQUEST_DELETED")) != 0;
    e.dismissed = q.fieldAsInteger(QStringLiteral("DISMISSED")) != 0;
    // Bit i stands for send i: a mask of 3 marks both own sends as discarded. It is applied before
    // any fallback send is added.
    const int discarded = q.fieldAsInteger(QStringLiteral("DISCARDED"));
    for (int i = 0; i < e.sends.size(); ++i)
        e.sends[i].discarded = (discarded & (1 << i)) != 0;
    e.error = unescaped(q.fieldAsText(QStringLiteral("ERROR")));
    e.failures = q.fieldAsInteger(QStringLiteral("FAILURES"));
    e.nextTry = q.field(QStringLiteral("NEXT_TRY")).toDateTime();
    // Only kitchen tickets get a fallback, and only rows that carry the fallback columns.
    if (q.hasField(QStringLiteral("FALLBACK_STATE")) && e.kind == RelayJournal::Kind::Kitchen) {
        // FALLBACK_OF is 1-based; NULL or 0 gives -1, which the range check below rejects.
        const int of = q.fieldAsInteger(QStringLiteral("FALLBACK_OF")) - 1;
        const RelayJournal::Fallback::State state
            = fallbackState(q.fieldAsInteger(QStringLiteral("FALLBACK_STATE")));
        if (of >= 0 && of < e.sends.size() && state != RelayJournal::Fallback::State::None) {
            e.fallback.state = state;
            e.fallback.of = of;
            e.fallback.at = q.field(QStringLiteral("FALLBACK_AT")).toDateTime();
            // The fallback send follows the ticket's own sends, in the
            // columns of the next one.
            e.fallback.send = static_cast<int>(e.sends.size());
            // Only a withdrawn fallback has its send in the list; while withdrawing, or when the
            // original was kept, sends holds the own sends alone.
            if (state == RelayJournal::Fallback::State::Withdrawn) {
                const int n = e.fallback.send + 1;
                RelayJournal::Send send;
                send.destination = unescaped(q.fieldAsText(QStringLiteral("DEST%1").arg(n)));
                send.portPath = unescaped(q.fieldAsText(QStringLiteral("PORT%1").arg(n)));
                send.done = q.fieldAsInteger(QStringLiteral("SENT%1").arg(n)) != 0;
                send.begun = !send.done && q.fieldAsInteger(QStringLiteral("BEGUN%1").arg(n)) != 0;
                e.sends.append(send);
            }
        }
    }
    return e;
}

// Which sends the operator discarded, one bit per send.
int discardMask(const RelayJournal::Entry& e)
{
    // Sends 0 and 2 discarded give 1 | 4 = 5, the value written to DISCARDED.
    int mask = 0;
    for (int i = 0; i < e.sends.size(); ++i)
        if (e.sends[i].discarded)
            mask |= 1 << i;
    return mask;
}

RelayJournal::Item readItem(const Query& q)
{
    RelayJournal::Item it;
    it.position = q.fieldAsInteger(QStringLiteral("POS"));
    it.rowKey = q.fieldAsText(QStringLiteral("ROW_KEY"));
    it.rowVersion = optionalBig(q, QStringLiteral("ROW_VERSION"));
    it.suiteId = q.fieldAsInteger(QStringLiteral("SUITE_ID"));
    if (q.field(QStringLiteral("QUEUE_ID")).isValid())
        it.queueId = q.fieldAsInteger(QStringLiteral("QUEUE_ID"));
    // The row's id is the queue id when one was recorded, otherwise 0.
    it.row.id = it.queueId.value_or(0);
    it.row.mesa = unescaped(q.fieldAsText(QStringLiteral("MESA")));
    it.row.codigo = unescaped(q.fieldAsText(QStringLiteral("CODIGO")));
    it.row.nomep = unescaped(q.fieldAsText(QStringLiteral("NOMEP")));
    it.row.texto = unescaped(q.fieldAsText(QStringLiteral("TEXTO")));
    it.row.quant = q.field(QStringLiteral("QUANT")).toDouble();
    it.row.valor = q.field(QStringLiteral("VALOR")).toDouble();
    it.row.vend = q.fieldAsInteger(QStringLiteral("VEND"));
    it.row.vendText = unescaped(q.fieldAsText(QStringLiteral("VEND_TEXT")));
    // This is the item's own flag; readEntries overrides it for ended tickets.
    it.done = q.fieldAsInteger(QStringLiteral("DONE")) != 0;
    return it;
}

} // namespace

// The pause doubles from 2 seconds: failures 1, 2, 3, 4 and 5 give 2, 4, 8, 16 and 32, and the
// sixth failure reaches 64, which is capped to 60. Zero or negative failures give no pause.
int RetryPauseSeconds(int failures)
{
    if (failures <= 0)
        return 0;
    int pause = 2;
    // Doubling stops once the cap is reached, so a large failure count cannot overflow pause.
    for (int i = 1; i < failures && pause < kMaxFailurePause; ++i)
        pause *= 2;
    return std::min(pause, kMaxFailurePause);
}

// For a ticket the title holds the kind word, the id and the 1-based send number: bill 42, send
// index 1 gives conta 42-2, followed by the database mark when known. A reprint returns the title
// stored with it instead.
QString RelayJournal::Entry::jobTitle(int send) const
{
    QString title = QStringLiteral("Zelbor Tablet %1 %2-%3")
                        .arg(kind == Kind::Bill ? QStringLiteral("conta") : QStringLiteral("pedido"))
                        .arg(id)
                        .arg(send + 1);
    if (!instance.isEmpty())
        title += QLatin1Char(' ') + instance;
    return reprintOf != 0 ? reprintTitle : title;
}

QString RelayJournal::possibleRepeatLine()
{
    return QStringLiteral("*** POSSÍVEL REPETIÇÃO ***");
}

QString RelayJournal::fallbackLine(const QString& destination)
{
    // Surrounding blanks of the destination are dropped before it goes into the line.
    return QStringLiteral("*** RESERVA: deveria sair em %1 ***").arg(destination.trimmed());
}

bool RelayJournal::Entry::allSent() const
{
    // An entry without sends counts as all sent.
    return std::all_of(sends.begin(), sends.end(), [](const Send& s) { return s.done; });
}

bool RelayJournal::Entry::allItemsDone() const
{
    // An entry without items counts as all done.
    return std::all_of(items.begin(), items.end(), [](const Item& i) { return i.done; });
}

// A bill ends when every send is done and its request row has been deleted; a kitchen ticket ends
// when every send and every item is done.
bool RelayJournal::Entry::finished() const
{
    // A print job being cancelled for the fallback: the fallback send may
    // still be due.
    if (fallback.state == Fallback::State::Withdrawing)
        return false;
    if (kind == Kind::Bill)
        return allSent() && requestDeleted;
    return allSent() && allItemsDone();
}

// Only a reference is kept, so the connection must outlive the journal.
RelayJournal::RelayJournal(Connection& interfaceDb)
    : m_db(interfaceDb)
{
}

// Drops everything held in memory, notes not yet written included, so the next load() reads the
// journal afresh; the database mark in m_instance is kept.
void RelayJournal::reset()
{
    m_loaded = false;
    m_check = false;
    m_open.clear();
    m_rowOwners.clear();
    m_returned.clear();
    m_unrecordedSends.clear();
    m_unrecordedDone.clear();
}

// Has an effect only after a first load; the next load() then checks the tables again instead of
// returning at once.
void RelayJournal::checkOnNextLoad()
{
    if (m_loaded)
        m_check = true;
}

// The first call makes missing tables, reads the database mark and the open entries. Later calls
// return at once unless checkOnNextLoad() was called; then the tables are checked and, if some had
// to be made, the entries held in memory are written back.
void RelayJournal::load()
{
    if (m_loaded && !m_check)
        return;
    // The tables are checked first so that the reads below find them.
    const bool made = ensureTables();
    if (!m_loaded) {
        readInstance();
        readOpen();
    } else if (made) {
        // The tables went away while the program ran: what it holds open is
        // written again, so that nothing begun is lost or done twice.
        rewriteOpen();
    }
    m_loaded = true;
    m_check = false;
}

// Returns true when the ticket table, the item table or the generator had to be made; a reprint
// table made again does not count, since nothing open depends on it.
bool RelayJournal::ensureTables()
{
    Query q(m_db, QStringLiteral("RelayJournal"));
    // One query lists every column of the three tables as TABLE.COLUMN and adds the marker
    // GENERATOR when the generator exists.
    q.setSql({ QStringLiteral("select trim(rdb$relation_name) || '.' || trim(rdb$field_name) as NAME "
                              "from rdb$relation_fields where rdb$relation_name in ('RELAY_TICKET', "
                              "'RELAY_ITEM', 'RELAY_REPRINT') union all select 'GENERATOR' from rdb$generators where "
                              "rdb$generator_name = 'RELAY_TICKET_ID'") });
    q.open();
    QSet<QString> names;
    for (q.first(); !q.eof(); q.next())
        names.insert(q.fieldAsText(QStringLiteral("NAME")).trimmed());
    q.close();
    // The trailing dot in each prefix keeps a table name from matching another table whose name
    // starts the same way.
    auto has = [&names](const QString& prefix) {
        return std::any_of(
            names.begin(), names.end(), [&](const QString& n) { return n.startsWith(prefix); });
    };
    // Errors are swallowed so that one failed statement does not stop the rest of the checks.
    auto run = [&q](const QString& statement) {
        q.setSql({ statement });
        try {
            q.execute();
        } catch (const DbError&) {
            // A part made by an earlier, interrupted start: whatever is still
            // missing shows in the statements that use it.
        }
    };
    bool made = false;
    if (!has(QStringLiteral("RELAY_TICKET."))) {
        run(kCreateTicket);
        run(kCreateIndex);
        made = true;
    }
    if (!has(QStringLiteral("RELAY_ITEM."))) {
        run(kCreateItem);
        made = true;
    }
    // Reprints are history only: a table made again holds none, and nothing
    // open depends on it.
    if (!has(QStringLiteral("RELAY_REPRINT."))) {
        run(kCreateReprint);
        run(kCreateReprintIndex);
    }
    for (const AddedColumn& c : kAddedColumns) {
        const QString table = QString::fromLatin1(c.table);
        if (has(table + QLatin1Char('.')) && !names.contains(table + QLatin1Char('.') + QLatin1String(c.column)))
            run(QStringLiteral("ALTER TABLE %1 ADD %2 %3").arg(table, QLatin1String(c.column), QLatin1String(c.type)));
    }
    // Open entries in memory count too, since the ticket table itself may be the one that went
    // away.
    if (!names.contains(QStringLiteral("GENERATOR"))) {
        // A generator made again starts after the highest id in use.
        run(QStringLiteral("CREATE GENERATOR RELAY_TICKET_ID"));
        // Open entries up to id 120 and a table maximum of 118 set the generator to 120, so the
        // next id drawn is 121.
        qint64 highest = 0;
        for (const Entry& e : m_open)
            highest = std::max(highest, e.id);
        try {
            q.setSql({ QStringLiteral("select coalesce(max(ID), 0) as N from RELAY_TICKET") });
            q.open();
            highest = std::max(highest, q.field(QStringLiteral("N")).toLongLong());
            q.close();
        } catch (const DbError&) {
        }
        run(QStringLiteral("SET GENERATOR RELAY_TICKET_ID TO %1").arg(highest));
        made = true;
    }
    return made;
}

// Fills m_instance, the mark appended to job titles; it stays empty if the creation time cannot be
// read.
void RelayJournal::readInstance()
{
    // The creation time of the interface database: a restore from a backup
    // and a database made again both renew it, so job titles of an earlier
    // life of the journal are never taken for this one's.
    Query q(m_db, QStringLiteral("RelayJournal"));
    q.setSql({ QStringLiteral("select MON$CREATION_DATE as CREATED from MON$DATABASE") });
    q.open();
    const QDateTime created = q.field(QStringLiteral("CREATED")).toDateTime();
    q.close();
    // The creation time in milliseconds, written in base 36 to keep the mark short.
    m_instance = created.isValid()
        ? QString::number(created.toMSecsSinceEpoch(), 36)
        : QString();
}

// A table with no rows at all is taken to be the one made again. Each open entry's statements are
// then filtered: ticket inserts and ticket updates go in when the ticket table is empty, item
// inserts when the item table is empty.
void RelayJournal::rewriteOpen()
{
    // Each table is written whole for every entry: a table that survived
    // keeps its rows, so only the missing one is filled.
    Query q(m_db, QStringLiteral("RelayJournal"));
    q.setSql({ QStringLiteral("select (select count(*) from RELAY_TICKET) as T, (select count(*) from "
                              "RELAY_ITEM) as I from rdb$database") });
    q.open();
    const bool tickets = q.fieldAsInteger(QStringLiteral("T")) == 0;
    const bool items = q.fieldAsInteger(QStringLiteral("I")) == 0;
    q.close();
    QStringList statements;
    for (const Entry& e : m_open)
        for (const QString& st : insertStatements(e))
            if ((tickets && !st.startsWith(QLatin1String("insert into RELAY_ITEM")))
                || (items && st.startsWith(QLatin1String("insert into RELAY_ITEM"))))
                statements.append(st);
    // All rows go in one transaction, so either every open entry is written back or none is.
    writeDurably(statements);
}

// Only items not yet done hold their rows. A key already owned by another entry is taken over by
// this one, since QHash::insert replaces the value.
void RelayJournal::own(const Entry& e)
{
    for (const Item& it : e.items)
        if (!it.done)
            m_rowOwners.insert(identity(it.rowKey, it.rowVersion), e.id);
    if (!e.requestKey.isEmpty())
        m_rowOwners.insert(identity(e.requestKey, e.requestVersion), e.id);
}

// Tickets and their items are read in one read-only transaction so both come from the same
// snapshot; items of tickets not found in the first read are skipped.
void RelayJournal::readOpen()
{
    m_open.clear();
    m_rowOwners.clear();
    Transaction tx(m_db, Transaction::Mode::ReadOnly);
    Query q(m_db, QStringLiteral("RelayJournal"));
    q.setSql({ QStringLiteral("select * from RELAY_TICKET where STATE = 0 order by ID") });
    q.open(tx);
    for (q.first(); !q.eof(); q.next()) {
        Entry e = readEntry(q);
        e.instance = m_instance;
        m_open.insert(e.id, e);
    }
    if (!m_open.isEmpty()) {
        q.setSql({ QStringLiteral("select i.* from RELAY_ITEM i join RELAY_TICKET t on t.ID = i.TICKET_ID "
                                  "where t.STATE = 0 order by i.TICKET_ID, i.POS") });
        q.open(tx);
        for (q.first(); !q.eof(); q.next()) {
            const qint64 ticket = q.field(QStringLiteral("TICKET_ID")).toLongLong();
            auto it = m_open.find(ticket);
            if (it != m_open.end())
                it->items.append(readItem(q));
        }
    }
    tx.commit();
    // Ownership is built only after every entry is in place.
    for (const Entry& e : m_open)
        own(e);
}

// The pointers lead into m_open and hold only until it changes, for example through claim(),
// readOne() or forget().
QList<RelayJournal::Entry*> RelayJournal::open(Kind kind)
{
    QList<Entry*> entries;
    for (auto it = m_open.begin(); it != m_open.end(); ++it)
        if (it->kind == kind)
            entries.append(&it.value());
    return entries;
}

QList<const RelayJournal::Entry*> RelayJournal::open(Kind kind) const
{
    QList<const Entry*> entries;
    for (const Entry& entry : m_open)
        if (entry.kind == kind)
            entries.append(&entry);
    return entries;
}

// Row AB12 with version 7 is held if AB12/7 or plain AB12 is owned.
bool RelayJournal::holdsRow(const PendingItem& row) const
{
    // Entries recorded before versions were read hold a row by its key.
    return m_rowOwners.contains(identity(row.rowKey, row.rowVersion)) || m_rowOwners.contains(row.rowKey);
}

// The same lookup as holdsRow; an owner that is a kitchen ticket, or one no longer open, gives
// nullptr.
RelayJournal::Entry* RelayJournal::entryForRequest(const QString& rowKey, std::optional<qint64> version)
{
    auto owner = m_rowOwners.constFind(identity(rowKey, version));
    if (owner == m_rowOwners.constEnd())
        owner = m_rowOwners.constFind(rowKey);
    if (owner == m_rowOwners.constEnd())
        return nullptr;
    Entry* entry = find(*owner);
    return entry && entry->kind == Kind::Bill ? entry : nullptr;
}

RelayJournal::Entry* RelayJournal::find(qint64 id)
{
    auto it = m_open.find(id);
    return it == m_open.end() ? nullptr : &it.value();
}

// The order matters: the ticket insert comes first, then the fallback update, then the document
// parts, and then one insert per item, so every update finds its row.
QStringList RelayJournal::insertStatements(const Entry& e) const
{
    QStringList statements;
    // The document is escaped once; its first kLiteralPart characters go into the insert and the
    // rest are appended below.
    const QString doc = joinedLines(e.document.lines);
    // For each of the two own sends: destination, port, the SENT flag and the BEGUN flag, as SQL
    // text.
    QString send[2][4];
    for (int i = 0; i < 2; ++i) {
        if (i < e.sends.size()) {
            send[i][0] = quoted(fitted(e.sends[i].destination));
            send[i][1] = quoted(fitted(e.sends[i].portPath));
            send[i][2] = e.sends[i].done ? QStringLiteral("1") : QStringLiteral("0");
            send[i][3] = e.sends[i].begun ? QStringLiteral("1") : QStringLiteral("0");
        } else {
            // A send the ticket does not have is stored as done with no destination, so it is
            // never taken for a pending one.
            send[i][0] = send[i][1] = QStringLiteral("NULL");
            send[i][2] = QStringLiteral("1");
            send[i][3] = QStringLiteral("0");
        }
    }
    statements.append(
        QStringLiteral("insert into RELAY_TICKET (ID, KIND, CREATED, TABLE_KEY, WAITER_CODE, WAITER_NAME, "
                       "SLOT, FONT_SIZE, PREAMBLE, LINE_COUNT, DOC, SENDS, DEST1, PORT1, SENT1, BEGUN1, DEST2, "
                       "PORT2, SENT2, BEGUN2, REQUEST_KEY, REQUEST_VERSION, REQUEST_ID, REQUEST_DELETED, STATE, "
                       "DISMISSED, DISCARDED, FAILURES, ERROR, NEXT_TRY) values (")
        + QStringList { QString::number(e.id), quoted(kindCode(e.kind)), stamp(e.created),
            quoted(fitted(e.tableKey)), quoted(fitted(e.waiterCode, 100)), quoted(fitted(e.waiterName)),
            QString::number(e.slot), QString::number(e.document.font.pointSize),
            quoted(joinedLines(e.preamble).left(kTextColumn)), QString::number(e.document.lines.size()),
            quoted(doc.left(kLiteralPart)),
            QString::number(e.fallback.send >= 0 ? e.fallback.send : e.sends.size()), send[0][0], send[0][1],
            send[0][2], send[0][3], send[1][0], send[1][1], send[1][2], send[1][3],
            e.requestKey.isEmpty() ? QStringLiteral("NULL") : quoted(fitted(e.requestKey, 16)),
            optionalBigText(e.requestVersion), optionalInt(e.requestId),
            e.requestDeleted ? QStringLiteral("1") : QStringLiteral("0"), QStringLiteral("0"),
            e.dismissed ? QStringLiteral("1") : QStringLiteral("0"), QString::number(discardMask(e)),
            QString::number(e.failures),
            quoted(fitted(e.error)), stamp(e.nextTry) }
              .join(QLatin1Char(','))
        + QLatin1Char(')'));
    // The fallback columns are not part of the insert and are set by a separate update right after
    // it.
    if (e.fallback.state != Fallback::State::None) {
        QString sets = QStringLiteral("FALLBACK_OF = %1, FALLBACK_STATE = %2, FALLBACK_AT = %3")
                           .arg(QString::number(e.fallback.of + 1),
                               QString::number(fallbackCode(e.fallback.state)), stamp(e.fallback.at));
        // The send columns are written only when the fallback send is in the list, that is for a
        // withdrawn fallback; with two own sends they are DEST3 to BEGUN3.
        if (e.fallback.send >= 0 && e.fallback.send < e.sends.size()) {
            const Send& f = e.sends[e.fallback.send];
            sets += QStringLiteral(", DEST%1 = %2, PORT%1 = %3, SENT%1 = %4, BEGUN%1 = %5")
                        .arg(QString::number(e.fallback.send + 1), quoted(fitted(f.destination)),
                            quoted(fitted(f.portPath)), QString::number(f.done ? 1 : 0),
                            QString::number(f.begun ? 1 : 0));
        }
        statements.append(
            QStringLiteral("update RELAY_TICKET set %1 where ID = %2").arg(sets, QString::number(e.id)));
    }
    // A document of 20000 characters gives two updates, appending characters 8000 to 15999 and
    // 16000 to 19999.
    for (qsizetype from = kLiteralPart; from < doc.size(); from += kLiteralPart)
        statements.append(QStringLiteral("update RELAY_TICKET set DOC = DOC || %1 where ID = %2")
                              .arg(quoted(doc.mid(from, kLiteralPart)), QString::number(e.id)));
    for (const Item& it : e.items)
        statements.append(
            QStringLiteral("insert into RELAY_ITEM (TICKET_ID, POS, ROW_KEY, ROW_VERSION, SUITE_ID, QUEUE_ID, "
                           "MESA, CODIGO, NOMEP, TEXTO, QUANT, VALOR, VEND, VEND_TEXT, DONE) values (")
            + QStringList { QString::number(e.id), QString::number(it.position), quoted(fitted(it.rowKey, 16)),
                optionalBigText(it.rowVersion), QString::number(it.suiteId), optionalInt(it.queueId),
                quoted(fitted(it.row.mesa)), quoted(fitted(it.row.codigo)), quoted(fitted(it.row.nomep)),
                quoted(fitted(it.row.texto)), number(it.row.quant), number(it.row.valor),
                QString::number(it.row.vend), quoted(fitted(it.row.vendText, 100)),
                it.done ? QStringLiteral("1") : QStringLiteral("0") }
                  .join(QLatin1Char(','))
            + QLatin1Char(')'));
    return statements;
}

// Gives the entries consecutive new ids, writes them all in one transaction and only then holds
// them in m_open. If any step throws, nothing is held, though the ids may already have been drawn.
void RelayJournal::claim(QList<Entry>& entries, const std::function<void()>& pause)
{
    if (entries.isEmpty())
        return;
    Transaction tx(m_db, Transaction::Mode::ReadWrite, 5);
    Query q(m_db, QStringLiteral("RelayJournal"));
    // The generator moves by the number of entries and returns the last id: three entries and a
    // result of 103 give ids 101, 102 and 103.
    q.setSql({ QStringLiteral("select gen_id(RELAY_TICKET_ID, %1) as LAST_ID from rdb$database")
                   .arg(entries.size()) });
    q.open(tx);
    const qint64 last = q.field(QStringLiteral("LAST_ID")).toLongLong();
    qint64 next = last - entries.size() + 1;

    QStringList statements;
    // The caller's entries are changed in place, so the caller also sees their ids.
    for (Entry& e : entries) {
        e.id = next++;
        e.fresh = true;
        e.instance = m_instance;
        statements.append(insertStatements(e));
    }
    // One transaction, sent in few round trips.
    const Batch batch(statements);
    // The pause callback runs between the blocks Batch forms, while the transaction is still open.
    for (int b = 0; b < batch.blockCount(); ++b) {
        batch.run(b, q, tx);
        if (pause)
            pause();
    }
    tx.commit();

    for (Entry& e : entries) {
        m_open.insert(e.id, e);
        own(e);
    }
}

// The begun flag and the current destination and port are committed before anything is printed, so
// after a crash the send shows as in doubt instead of unsent. Sends returned earlier go in the
// same transaction; send must be a valid index.
void RelayJournal::beginSend(Entry& entry, int send)
{
    Send& s = entry.sends[send];
    QStringList statements = returnedStatements();
    statements.append(QStringLiteral("update RELAY_TICKET set BEGUN%1 = 1, DEST%1 = %2, PORT%1 = %3 where ID = %4")
                          .arg(QString::number(send + 1), quoted(fitted(s.destination)),
                              quoted(fitted(s.portPath)), QString::number(entry.id)));
    writeDurably(statements);
    returnedWritten();
    // Memory changes only after the write succeeded.
    s.begun = true;
    s.asRecorded = true;
}

// Returned sends of entries that are no longer open, or whose index no longer exists, are left
// out.
QStringList RelayJournal::returnedStatements() const
{
    QStringList statements;
    for (const auto& [id, index] : m_returned)
        if (const auto it = m_open.constFind(id); it != m_open.constEnd() && index < it->sends.size())
            statements.append(sentStatement(*it, index));
    return statements;
}

// Called after a successful write: the returned sends count as written and their destinations as
// recorded.
void RelayJournal::returnedWritten()
{
    for (const auto& [id, index] : m_returned) {
        m_unrecordedSends.remove({ id, index });
        if (Entry* e = find(id); e && index < e->sends.size())
            e->sends[index].asRecorded = true;
    }
    m_returned.clear();
}

// An empty list opens no transaction; otherwise every statement commits together or not at all.
void RelayJournal::writeDurably(const QStringList& statements)
{
    if (statements.isEmpty())
        return;
    Query q(m_db, QStringLiteral("RelayJournal"));
    Transaction tx(m_db, Transaction::Mode::ReadWrite, 5);
    const Batch batch(statements);
    for (int b = 0; b < batch.blockCount(); ++b)
        batch.run(b, q, tx);
    tx.commit();
}

// The send is done in memory now; the database learns of it with the next beginSend(),
// flushSends() or updateProblem().
void RelayJournal::sendReturned(Entry& entry, int send)
{
    noteSent(entry, send);
    m_returned.append({ entry.id, send });
}

// Nothing is written when no send has been returned.
void RelayJournal::flushSends()
{
    if (m_returned.isEmpty())
        return;
    writeDurably(returnedStatements());
    returnedWritten();
}

// Only a send known not to have printed loses its begun mark; a send in doubt stays begun.
void RelayJournal::sendFailed(Entry& entry, int send, bool inDoubt)
{
    // Written with the failure that follows (updateProblem).
    if (!inDoubt)
        entry.sends[send].begun = false;
}

// Writes the send as done right away, with its own statement, unless it is already done, recorded
// and not waiting in m_unrecordedSends.
void RelayJournal::recordSent(Entry& entry, int send)
{
    // A send recorded one by one is written already.
    if (entry.sends[send].done && entry.sends[send].asRecorded && !m_unrecordedSends.contains({ entry.id, send }))
        return;
    entry.sends[send].done = true;
    entry.sends[send].asRecorded = true;
    m_unrecordedSends.remove({ entry.id, send });
    Query q(m_db, QStringLiteral("RelayJournal"));
    q.setSql({ sentStatement(entry, send) });
    q.execute();
}

// Memory only: the write comes later through pendingWrites(), closeIfFinished() or a flush of
// returned sends.
void RelayJournal::noteSent(Entry& entry, int send)
{
    entry.sends[send].begun = false;
    entry.sends[send].done = true;
    m_unrecordedSends.insert({ entry.id, send });
}

// Destination and port are written again with the flag, so the row shows where the send actually
// went.
QString RelayJournal::sentStatement(const Entry& entry, int send) const
{
    return QStringLiteral("update RELAY_TICKET set SENT%1 = 1, BEGUN%1 = 0, DEST%1 = %2, PORT%1 = %3 where ID = %4")
        .arg(QString::number(send + 1), quoted(fitted(entry.sends[send].destination)),
            quoted(fitted(entry.sends[send].portPath)), QString::number(entry.id));
}

// Builds, without running them, the statements for the given entries' unwritten sends and items;
// the notes stay until committed() is called after the caller has run them.
QStringList RelayJournal::pendingWrites(const QList<Entry*>& entries) const
{
    // One update of the ticket row for its noted sends and, when everything
    // of it is done, its end: an ended ticket's items need no flags of their
    // own (only open tickets' items are ever read back as they are). Ended
    // tickets whose sends went where the journal says share one statement.
    QStringList statements;
    QStringList plainlyEnded;
    for (const Entry* entry : entries) {
        // Stays true only if every noted send went to the destination and port already in the row.
        bool asRecorded = true;
        QStringList sets;
        for (int i = 0; i < entry->sends.size(); ++i)
            if (m_unrecordedSends.contains({ entry->id, i })) {
                asRecorded = asRecorded && entry->sends[i].asRecorded;
                sets.append(QStringLiteral("SENT%1 = 1, BEGUN%1 = 0, DEST%1 = %2, PORT%1 = %3")
                                .arg(i + 1)
                                .arg(quoted(fitted(entry->sends[i].destination)),
                                    quoted(fitted(entry->sends[i].portPath))));
            }
        if (entry->finished()) {
            // Such an ended ticket needs no destinations written and joins the shared statement
            // below.
            if (asRecorded) {
                plainlyEnded.append(QString::number(entry->id));
                continue;
            }
            sets.append(QStringLiteral("STATE = 1"));
        } else {
            // Items are written only for tickets that stay open, since an ended ticket's items are
            // read back as done anyway.
            QList<const Item*> done;
            for (const Item& it : entry->items)
                if (it.done && m_unrecordedDone.contains({ entry->id, it.position }))
                    done.append(&it);
            if (!done.isEmpty())
                statements.append(itemsDoneStatement(done, entry->id));
        }
        if (!sets.isEmpty())
            statements.append(QStringLiteral("update RELAY_TICKET set %1 where ID = %2")
                                  .arg(sets.join(QStringLiteral(", ")), QString::number(entry->id)));
    }
    // Sends beyond a ticket's own count are recorded as done from the start,
    // so both flags can be set.
    for (qsizetype from = 0; from < plainlyEnded.size(); from += 1000)
        statements.append(
            QStringLiteral("update RELAY_TICKET set SENT1 = 1, SENT2 = 1, SENT3 = 1, STATE = 1 where ID in (%1)")
                .arg(plainlyEnded.mid(from, 1000).join(QLatin1Char(','))));
    return statements;
}

// Keyed by ticket and position, so the same item noted twice is written once.
void RelayJournal::noteItemDone(Item& item, qint64 entryId)
{
    item.done = true;
    m_unrecordedDone.insert({ entryId, item.position });
}

// Takes back a note not yet written; a flag already written stays set in the database.
void RelayJournal::noteItemNotDone(Item& item, qint64 entryId)
{
    item.done = false;
    m_unrecordedDone.remove({ entryId, item.position });
}

// To be called after the statements from pendingWrites() were committed: it clears the notes,
// frees the rows of done items and forgets finished entries.
void RelayJournal::committed(const QList<Entry*>& entries)
{
    for (Entry* entry : entries) {
        for (int i = 0; i < entry->sends.size(); ++i)
            if (m_unrecordedSends.remove({ entry->id, i }))
                entry->sends[i].asRecorded = true;
        for (const Item& it : entry->items)
            m_unrecordedDone.remove({ entry->id, it.position });
        for (const Item& it : entry->items)
            if (it.done)
                m_rowOwners.remove(identity(it.rowKey, it.rowVersion));
        if (entry->finished())
            forget(*entry);
    }
}

// Frees every row of the entry, done or not, and drops its returned sends; afterwards the
// reference points to nothing.
void RelayJournal::forget(Entry& entry)
{
    if (!entry.requestKey.isEmpty())
        m_rowOwners.remove(identity(entry.requestKey, entry.requestVersion));
    for (const Item& it : entry.items)
        m_rowOwners.remove(identity(it.rowKey, it.rowVersion));
    for (qsizetype i = m_returned.size() - 1; i >= 0; --i)
        if (m_returned[i].first == entry.id)
            m_returned.removeAt(i);
    m_open.remove(entry.id); // entry is gone from here on
}

// The third failure gives a pause of 8 seconds, so nextTry is now plus 8 seconds.
void RelayJournal::recordFailure(Entry& entry, const QString& reason, const QDateTime& now)
{
    entry.error = reason;
    entry.failures += 1;
    entry.nextTry = now.addSecs(RetryPauseSeconds(entry.failures));
    updateProblem(entry);
}

// Nothing is written when no problem was recorded.
void RelayJournal::recordSuccess(Entry& entry)
{
    if (entry.failures == 0 && entry.error.isEmpty())
        return;
    entry.error.clear();
    entry.failures = 0;
    entry.nextTry = QDateTime();
    updateProblem(entry);
}

// Writes the problem fields, the dismissed flag and the begun flags of all three send columns; a
// column without a send gets 0.
void RelayJournal::updateProblem(const Entry& entry)
{
    // A returned send is written done before its begun flag is cleared, or
    // a crash in between would leave it neither begun nor done.
    flushSends();
    Query q(m_db, QStringLiteral("RelayJournal"));
    auto begun = [&entry](int i) { return i < entry.sends.size() && entry.sends[i].begun ? 1 : 0; };
    q.setSql({ QStringLiteral("update RELAY_TICKET set ERROR = %1, FAILURES = %2, NEXT_TRY = %3, DISMISSED = %4, "
                              "BEGUN1 = %5, BEGUN2 = %6, BEGUN3 = %7 where ID = %8")
                   .arg(quoted(fitted(entry.error, kErrorLength)), QString::number(entry.failures),
                       stamp(entry.nextTry), QString::number(entry.dismissed ? 1 : 0), QString::number(begun(0)),
                       QString::number(begun(1)), QString::number(begun(2)), QString::number(entry.id)) });
    q.execute();
}

// Positions 1 and 3 of ticket 7 give TICKET_ID = 7 and POS in (1,3); pendingWrites calls this only
// with a non-empty list.
QString RelayJournal::itemsDoneStatement(const QList<const Item*>& items, qint64 entryId) const
{
    QStringList positions;
    for (const Item* it : items)
        positions.append(QString::number(it->position));
    return QStringLiteral("update RELAY_ITEM set DONE = 1 where TICKET_ID = %1 and POS in (%2)")
        .arg(entryId)
        .arg(positions.join(QLatin1Char(',')));
}

// Memory is set before the write, so it holds even if the write throws.
void RelayJournal::recordRequestDeleted(Entry& entry)
{
    entry.requestDeleted = true;
    Query q(m_db, QStringLiteral("RelayJournal"));
    q.setSql({ QStringLiteral("update RELAY_TICKET set REQUEST_DELETED = 1 where ID = %1").arg(entry.id) });
    q.execute();
}

// Done items free their rows even when the ticket stays open.
void RelayJournal::closeIfFinished(Entry& entry)
{
    // Items marked done leave the rows they held.
    for (const Item& it : entry.items)
        if (it.done)
            m_rowOwners.remove(identity(it.rowKey, it.rowVersion));
    if (!entry.finished())
        return;
    Query q(m_db, QStringLiteral("RelayJournal"));
    // Sends noted but not yet written go in first, so an ended row shows where each send went.
    for (int i = 0; i < entry.sends.size(); ++i)
        if (m_unrecordedSends.contains({ entry.id, i })) {
            q.setSql({ sentStatement(entry, i) });
            q.execute();
            m_unrecordedSends.remove({ entry.id, i });
        }
    q.setSql({ QStringLiteral("update RELAY_TICKET set STATE = 1 where ID = %1").arg(entry.id) });
    q.execute();
    // The entry must not be used after this.
    forget(entry);
}

// An id that is not open is ignored.
void RelayJournal::dismiss(qint64 entryId)
{
    Entry* entry = find(entryId);
    if (!entry)
        return;
    entry->dismissed = true;
    updateProblem(*entry);
}

// Returns whether any send was still open to give up; an id that is not open gives false.
bool RelayJournal::discard(qint64 entryId)
{
    Entry* entry = find(entryId);
    if (!entry)
        return false;
    // The sends not done are given up: recorded as done, so that nothing
    // sends them again, and as discarded, so that the history tells so.
    // The items still go to the suite and are marked; the entry is due at
    // once, so the next cycle finishes it.
    bool any = false;
    for (Send& send : entry->sends)
        if (!send.done) {
            send.done = true;
            send.begun = false;
            send.discarded = true;
            send.asRecorded = true;
            any = true;
        }
    QStringList sets;
    // Every discarded send, earlier ones included, has its flags written again together with the
    // new mask.
    for (int i = 0; i < entry->sends.size(); ++i)
        if (entry->sends[i].discarded) {
            sets.append(QStringLiteral("SENT%1 = 1, BEGUN%1 = 0").arg(i + 1));
            m_unrecordedSends.remove({ entry->id, i });
        }
    entry->error.clear();
    entry->failures = 0;
    entry->nextTry = QDateTime();
    sets.append(QStringLiteral("DISCARDED = %1, ERROR = '', FAILURES = 0, NEXT_TRY = NULL")
                    .arg(discardMask(*entry)));
    Query q(m_db, QStringLiteral("RelayJournal"));
    q.setSql({ QStringLiteral("update RELAY_TICKET set %1 where ID = %2")
                   .arg(sets.join(QStringLiteral(", ")))
                   .arg(entry->id) });
    q.execute();
    return any;
}

// The reprint's id comes from the same generator as tickets, drawn in the same transaction as the
// insert, and is returned to the caller.
qint64 RelayJournal::recordReprint(const Reprinted& reprint)
{
    Transaction tx(m_db, Transaction::Mode::ReadWrite, 5);
    Query q(m_db, QStringLiteral("RelayJournal"));
    q.setSql({ QStringLiteral("select gen_id(RELAY_TICKET_ID, 1) as ID from rdb$database") });
    q.open(tx);
    const qint64 id = q.field(QStringLiteral("ID")).toLongLong();
    q.close();
    q.setSql({ QStringLiteral("insert into RELAY_REPRINT (ID, TICKET_ID, CREATED, DEST, PORT, JOB_TITLE, ERROR, "
                              "NOTE) values (%1, %2, %3, %4, %5, %6, %7, %8)")
                   .arg(id)
                   .arg(reprint.entryId)
                   .arg(stamp(reprint.when), quoted(fitted(reprint.destination)), quoted(fitted(reprint.portPath)),
                       quoted(fitted(reprint.jobTitle)), quoted(fitted(reprint.error, kErrorLength)),
                       quoted(fitted(reprint.note, kErrorLength))) });
    q.execute(tx);
    tx.commit();
    return id;
}

// An entry with no retry time is due at once.
bool RelayJournal::due(const Entry& entry, const QDateTime& now)
{
    return !entry.nextTry.isValid() || entry.nextTry <= now;
}

// The condition is pasted into both queries, so it may name only columns of the ticket table under
// alias t; tickets come newest first.
QList<RelayJournal::Entry> RelayJournal::readEntries(const QString& condition, Transaction& tx)
{
    QList<Entry> entries;
    QHash<qint64, qsizetype> index;
    Query q(m_db, QStringLiteral("RelayJournal"));
    q.setSql({ QStringLiteral("select t.* from RELAY_TICKET t where %1 order by t.ID desc").arg(condition) });
    q.open(tx);
    QSet<qint64> ended;
    for (q.first(); !q.eof(); q.next()) {
        const qint64 id = q.field(QStringLiteral("ID")).toLongLong();
        // Maps each ticket id to its place in the list, for attaching items below.
        index.insert(id, entries.size());
        entries.append(readEntry(q));
        entries.last().instance = m_instance;
        if (q.fieldAsInteger(QStringLiteral("STATE")) == 1)
            ended.insert(id);
    }
    if (entries.isEmpty())
        return entries;
    q.setSql({ QStringLiteral("select i.* from RELAY_ITEM i join RELAY_TICKET t on t.ID = i.TICKET_ID "
                              "where %1 order by i.TICKET_ID, i.POS")
                   .arg(condition) });
    q.open(tx);
    for (q.first(); !q.eof(); q.next()) {
        const qint64 ticket = q.field(QStringLiteral("TICKET_ID")).toLongLong();
        const auto at = index.constFind(ticket);
        if (at == index.constEnd())
            continue;
        Item item = readItem(q);
        // An ended ticket's items were all done; their own flags are not kept.
        item.done = item.done || ended.contains(ticket);
        entries[*at].items.append(item);
    }
    return entries;
}

// Returns the tickets created since the given time, plus one entry per reprint made since then,
// built from the ticket it repeats.
QList<RelayJournal::Entry> RelayJournal::history(const QDateTime& since)
{
    // Job titles carry the database's mark, also before the relay's first
    // cycle has read it.
    if (m_instance.isEmpty())
        readInstance();
    Transaction tx(m_db, Transaction::Mode::ReadOnly);
    QList<Entry> entries = readEntries(QStringLiteral("t.CREATED >= %1").arg(stamp(since)), tx);

    // The reprints since then, each with the entry it repeats, which may be
    // older than the day shown.
    struct Row {
        qint64 id;
        qint64 ticket;
        Reprinted r;
    };
    QList<Row> rows;
    {
        Query q(m_db, QStringLiteral("RelayJournal"));
        try {
            q.setSql({ QStringLiteral("select * from RELAY_REPRINT where CREATED >= %1 order by ID desc")
                           .arg(stamp(since)) });
            q.open(tx);
        } catch (const DbError&) {
            // No reprint table yet: the relay makes it on its first cycle.
            tx.commit();
            // The tickets are still returned, without reprints.
            return entries;
        }
        for (q.first(); !q.eof(); q.next()) {
            Row row;
            row.id = q.field(QStringLiteral("ID")).toLongLong();
            row.ticket = q.field(QStringLiteral("TICKET_ID")).toLongLong();
            row.r.entryId = row.ticket;
            row.r.when = q.field(QStringLiteral("CREATED")).toDateTime();
            row.r.destination = unescaped(q.fieldAsText(QStringLiteral("DEST")));
            row.r.portPath = unescaped(q.fieldAsText(QStringLiteral("PORT")));
            row.r.jobTitle = unescaped(q.fieldAsText(QStringLiteral("JOB_TITLE")));
            row.r.error = unescaped(q.fieldAsText(QStringLiteral("ERROR")));
            row.r.note = unescaped(q.fieldAsText(QStringLiteral("NOTE")));
            rows.append(row);
        }
    }
    QHash<qint64, Entry> originals;
    for (const Entry& e : entries)
        originals.insert(e.id, e);
    // Reprinted tickets older than the period are fetched by id, 1000 ids per query.
    QStringList missing;
    for (const Row& row : rows)
        if (!originals.contains(row.ticket) && !missing.contains(QString::number(row.ticket)))
            missing.append(QString::number(row.ticket));
    for (qsizetype from = 0; from < missing.size(); from += 1000)
        for (const Entry& e :
            readEntries(QStringLiteral("t.ID in (%1)").arg(missing.mid(from, 1000).join(QLatin1Char(','))), tx))
            originals.insert(e.id, e);
    tx.commit();

    // Only reprints without an error count as the ticket's last reprint time.
    for (Entry& e : entries)
        for (const Row& row : rows)
            if (row.ticket == e.id && row.r.error.isEmpty() && row.r.when > e.reprintedAt)
                e.reprintedAt = row.r.when;
    for (const Row& row : rows) {
        const auto original = originals.constFind(row.ticket);
        if (original == originals.constEnd())
            continue; // pruned meanwhile
        // The copy keeps the original's lines and items but takes the reprint's id, title, note
        // and time, with a single send that is done only if there was no error.
        Entry e = *original;
        e.id = row.id;
        e.reprintOf = row.ticket;
        e.reprintTitle = row.r.jobTitle;
        e.reprintNote = row.r.note;
        e.created = row.r.when;
        Send send;
        send.destination = row.r.destination;
        send.portPath = row.r.portPath;
        send.done = row.r.error.isEmpty();
        e.sends = { send };
        e.error = row.r.error;
        e.failures = row.r.error.isEmpty() ? 0 : 1;
        e.nextTry = QDateTime();
        e.dismissed = false;
        entries.append(e);
    }
    // Newest first, reprints among the entries by their time.
    std::stable_sort(entries.begin(), entries.end(),
        [](const Entry& a, const Entry& b) { return a.created > b.created; });
    return entries;
}

// Each statement runs on its own, but all of them commit together.
void RelayJournal::runWrites(const QStringList& statements)
{
    Query q(m_db, QStringLiteral("RelayJournal"));
    Transaction tx(m_db, Transaction::Mode::ReadWrite, 5);
    for (const QString& statement : statements) {
        q.setSql({ statement });
        q.execute(tx);
    }
    tx.commit();
}

// Loads one open ticket into m_open, replacing any entry held under the same id, and returns a
// pointer to the held copy; returns nullptr when no open row has that id.
RelayJournal::Entry* RelayJournal::readOne(qint64 id)
{
    Transaction tx(m_db, Transaction::Mode::ReadOnly);
    Query q(m_db, QStringLiteral("RelayJournal"));
    q.setSql({ QStringLiteral("select * from RELAY_TICKET where ID = %1 and STATE = 0").arg(id) });
    q.open(tx);
    if (q.eof()) {
        tx.commit();
        return nullptr;
    }
    Entry e = readEntry(q);
    e.instance = m_instance;
    q.setSql({ QStringLiteral("select * from RELAY_ITEM where TICKET_ID = %1 order by POS").arg(id) });
    q.open(tx);
    for (q.first(); !q.eof(); q.next())
        e.items.append(readItem(q));
    tx.commit();
    Entry& held = m_open.insert(e.id, e).value();
    own(held);
    return &held;
}

// Moves send number send of a kitchen ticket to the given printer. An open entry must have no
// fallback yet; an ended ticket is opened again. Returns nullptr when the ticket is a bill,
// already diverted, gone, or the send index is out of range.
RelayJournal::Entry* RelayJournal::divert(
    qint64 entryId, int send, const QString& printer, const QDateTime& now, bool withdraw)
{
    Entry* open = find(entryId);
    if (open
        && (open->kind != Kind::Kitchen || open->fallback.state != Fallback::State::None || send < 0
            || send >= open->sends.size()))
        return nullptr;
    // With withdraw the original job is still being cancelled, so the fallback send waits for
    // recordWithdrawn().
    const Fallback::State state = withdraw ? Fallback::State::Withdrawing : Fallback::State::Withdrawn;

    Transaction tx(m_db, Transaction::Mode::ReadWrite, 5);
    Query q(m_db, QStringLiteral("RelayJournal"));
    // The ticket's own sends; the fallback send takes the columns after them.
    int own = open ? static_cast<int>(open->sends.size()) : 0;
    if (!open) {
        q.setSql({ QStringLiteral("select SENDS from RELAY_TICKET where ID = %1 and STATE = 1 and KIND = 'K' "
                                  "and FALLBACK_STATE is null")
                       .arg(entryId) });
        q.open(tx);
        if (q.eof())
            return nullptr; // gone, or already diverted
        own = q.fieldAsInteger(QStringLiteral("SENDS"));
        q.close();
        // A stored count above 2 would leave no column set free for the fallback.
        if (send < 0 || send >= own || own > 2)
            return nullptr;
    }
    const int f = own + 1;
    // One pass of arg: a printer name with "%" in it stays as it is.
    q.setSql({ QStringLiteral("update RELAY_TICKET set FALLBACK_OF = %1, FALLBACK_STATE = %2, FALLBACK_AT = %3, "
                              "SENT%1 = 1, BEGUN%1 = 0, DEST%4 = %5, PORT%4 = '', SENT%4 = 0, BEGUN%4 = 0, "
                              "STATE = 0 where ID = %6 and FALLBACK_STATE is null")
                   .arg(QString::number(send + 1), QString::number(fallbackCode(state)), stamp(now),
                       QString::number(f), quoted(fitted(printer)), QString::number(entryId)) });
    q.execute(tx);
    if (!open) {
        // An ended ticket's items were all done; it keeps no flags of its
        // own for them, and is opened again for the fallback send alone.
        q.setSql({ QStringLiteral("update RELAY_ITEM set DONE = 1 where TICKET_ID = %1").arg(entryId) });
        q.execute(tx);
    }
    tx.commit();

    // The ticket is read back as an open entry, together with its fallback.
    if (!open)
        return readOne(entryId);
    open->sends[send].done = true;
    open->sends[send].begun = false;
    m_unrecordedSends.remove({ entryId, send });
    // The fields go in the order of the struct: state, the replaced send (of), the fallback send's
    // index (own) and the time.
    open->fallback = Fallback { state, send, own, now };
    // Only an immediate fallback gets its send now, with no port yet.
    if (state == Fallback::State::Withdrawn)
        open->sends.append(Send { printer, QString() });
    return open;
}

// Does nothing unless a cancellation is pending. The fallback send is rebuilt from the destination
// that divert() stored, after any send beyond the own ones is dropped.
void RelayJournal::recordWithdrawn(Entry& entry)
{
    if (entry.fallback.state != Fallback::State::Withdrawing)
        return;
    runWrites({ QStringLiteral("update RELAY_TICKET set FALLBACK_STATE = %1 where ID = %2")
                    .arg(fallbackCode(Fallback::State::Withdrawn))
                    .arg(entry.id) });
    entry.fallback.state = Fallback::State::Withdrawn;
    // Read back from the journal as the divert wrote it.
    Send send;
    Query q(m_db, QStringLiteral("RelayJournal"));
    q.setSql({ QStringLiteral("select DEST%1 as D from RELAY_TICKET where ID = %2")
                   .arg(entry.fallback.send + 1)
                   .arg(entry.id) });
    // Read outside the write transaction, after it has committed.
    q.open();
    send.destination = unescaped(q.fieldAsText(QStringLiteral("D")));
    q.close();
    while (entry.sends.size() > entry.fallback.send)
        entry.sends.removeLast();
    entry.sends.append(send);
}

// The original print stays and no fallback send is added, so the ticket can end now if everything
// else is done.
void RelayJournal::recordKept(Entry& entry)
{
    runWrites({ QStringLiteral("update RELAY_TICKET set FALLBACK_STATE = %1 where ID = %2")
                    .arg(fallbackCode(Fallback::State::Kept))
                    .arg(entry.id) });
    entry.fallback.state = Fallback::State::Kept;
    closeIfFinished(entry);
}

// Lists the done sends of kitchen tickets created since the given time that were never diverted,
// at most two per ticket.
QList<RelayJournal::DoneSend> RelayJournal::doneKitchenSends(const QDateTime& since)
{
    QList<DoneSend> out;
    Transaction tx(m_db, Transaction::Mode::ReadOnly);
    Query q(m_db, QStringLiteral("RelayJournal"));
    q.setSql({ QStringLiteral("select ID, SLOT, SENDS, CREATED, DEST1, SENT1, DEST2, SENT2, STATE from RELAY_TICKET "
                              "where CREATED >= %1 and KIND = 'K' and FALLBACK_STATE is null order by ID")
                   .arg(stamp(since)) });
    q.open(tx);
    for (q.first(); !q.eof(); q.next()) {
        // Every own send of an ended ticket counts as done; an open ticket counts only sends
        // flagged SENT.
        const bool ended = q.fieldAsInteger(QStringLiteral("STATE")) == 1;
        const int sends = std::min(q.fieldAsInteger(QStringLiteral("SENDS")), 2);
        for (int i = 1; i <= sends; ++i) {
            if (!ended && q.fieldAsInteger(QStringLiteral("SENT%1").arg(i)) == 0)
                continue;
            DoneSend d;
            d.entryId = q.field(QStringLiteral("ID")).toLongLong();
            d.send = i - 1;
            d.slot = q.fieldAsInteger(QStringLiteral("SLOT"));
            d.destination = unescaped(q.fieldAsText(QStringLiteral("DEST%1").arg(i)));
            d.created = q.field(QStringLiteral("CREATED")).toDateTime();
            out.append(d);
        }
    }
    tx.commit();
    return out;
}
