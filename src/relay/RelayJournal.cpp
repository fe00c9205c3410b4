#include "relay/RelayJournal.h"

#include <algorithm>

#include "db/Batch.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "text/Formatting.h"

namespace {

// A literal holds at most this many characters; longer documents are
// appended in parts.
constexpr int kLiteralPart = 8000;
constexpr int kMaxFailurePause = 60;
constexpr int kErrorLength = 1000;

const QStringList kSchema = {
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
                   "  REQUEST_KEY VARCHAR(16),\n"
                   "  REQUEST_ID INTEGER,\n"
                   "  REQUEST_DELETED INTEGER,\n"
                   "  STATE INTEGER NOT NULL,\n"
                   "  DISMISSED INTEGER,\n"
                   "  ERROR VARCHAR(1000) CHARACTER SET WIN1252,\n"
                   "  FAILURES INTEGER,\n"
                   "  NEXT_TRY TIMESTAMP)"),
    QStringLiteral("CREATE TABLE RELAY_ITEM (\n"
                   "  TICKET_ID BIGINT NOT NULL,\n"
                   "  POS INTEGER NOT NULL,\n"
                   "  ROW_KEY VARCHAR(16) NOT NULL,\n"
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
    QStringLiteral("CREATE INDEX RELAY_TICKET_CREATED ON RELAY_TICKET (CREATED)"),
    QStringLiteral("CREATE GENERATOR RELAY_TICKET_ID"),
};

// Texts of the journal are stored escaped, so that every line, control
// characters included, reads back exactly: a backslash doubled, a character
// below 32 as \xHH.
QString escaped(const QString& text)
{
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
    return out;
}

QString unescaped(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\\') || i + 1 >= text.size()) {
            out.append(c);
        } else if (text.at(i + 1) == QLatin1Char('\\')) {
            out.append(c);
            ++i;
        } else if (text.at(i + 1) == QLatin1Char('x') && i + 3 < text.size()) {
            out.append(QChar(text.mid(i + 2, 2).toUShort(nullptr, 16)));
            i += 3;
        } else {
            out.append(c);
        }
    }
    return out;
}

// Lines joined by LF, each escaped.
QString joinedLines(const QStringList& lines)
{
    QStringList parts;
    parts.reserve(lines.size());
    for (const QString& line : lines)
        parts.append(escaped(line));
    return parts.join(QLatin1Char('\n'));
}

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
    return SqlQuote(text);
}

QString number(double value)
{
    return QString::number(value, 'g', 17);
}

QString optionalInt(std::optional<int> value)
{
    return value ? QString::number(*value) : QStringLiteral("NULL");
}

QString stamp(const QDateTime& moment)
{
    if (!moment.isValid())
        return QStringLiteral("NULL");
    return quoted(moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
}

QString kindCode(RelayJournal::Kind kind)
{
    return kind == RelayJournal::Kind::Bill ? QStringLiteral("B") : QStringLiteral("K");
}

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
    const QString preamble = q.fieldAsText(QStringLiteral("PREAMBLE"));
    if (!preamble.isEmpty())
        e.preamble = splitLines(preamble, static_cast<int>(preamble.count(QLatin1Char('\n'))) + 1);
    e.document.lines
        = splitLines(q.fieldAsText(QStringLiteral("DOC")), q.fieldAsInteger(QStringLiteral("LINE_COUNT")));
    const int sends = q.fieldAsInteger(QStringLiteral("SENDS"));
    for (int i = 1; i <= sends && i <= 2; ++i)
        e.sends.append(RelayJournal::Send { unescaped(q.fieldAsText(QStringLiteral("DEST%1").arg(i))),
            unescaped(q.fieldAsText(QStringLiteral("PORT%1").arg(i))),
            q.fieldAsInteger(QStringLiteral("SENT%1").arg(i)) != 0 });
    e.requestKey = q.fieldAsText(QStringLiteral("REQUEST_KEY"));
    if (q.field(QStringLiteral("REQUEST_ID")).isValid())
        e.requestId = q.fieldAsInteger(QStringLiteral("REQUEST_ID"));
    e.requestDeleted = q.fieldAsInteger(QStringLiteral("REQUEST_DELETED")) != 0;
    e.dismissed = q.fieldAsInteger(QStringLiteral("DISMISSED")) != 0;
    e.error = unescaped(q.fieldAsText(QStringLiteral("ERROR")));
    e.failures = q.fieldAsInteger(QStringLiteral("FAILURES"));
    e.nextTry = q.field(QStringLiteral("NEXT_TRY")).toDateTime();
    return e;
}

RelayJournal::Item readItem(const Query& q)
{
    RelayJournal::Item it;
    it.position = q.fieldAsInteger(QStringLiteral("POS"));
    it.rowKey = q.fieldAsText(QStringLiteral("ROW_KEY"));
    it.suiteId = q.fieldAsInteger(QStringLiteral("SUITE_ID"));
    if (q.field(QStringLiteral("QUEUE_ID")).isValid())
        it.queueId = q.fieldAsInteger(QStringLiteral("QUEUE_ID"));
    it.row.id = it.queueId.value_or(0);
    it.row.mesa = unescaped(q.fieldAsText(QStringLiteral("MESA")));
    it.row.codigo = unescaped(q.fieldAsText(QStringLiteral("CODIGO")));
    it.row.nomep = unescaped(q.fieldAsText(QStringLiteral("NOMEP")));
    it.row.texto = unescaped(q.fieldAsText(QStringLiteral("TEXTO")));
    it.row.quant = q.field(QStringLiteral("QUANT")).toDouble();
    it.row.valor = q.field(QStringLiteral("VALOR")).toDouble();
    it.row.vend = q.fieldAsInteger(QStringLiteral("VEND"));
    it.row.vendText = unescaped(q.fieldAsText(QStringLiteral("VEND_TEXT")));
    it.done = q.fieldAsInteger(QStringLiteral("DONE")) != 0;
    return it;
}

} // namespace

int RetryPauseSeconds(int failures)
{
    if (failures <= 0)
        return 0;
    int pause = 2;
    for (int i = 1; i < failures && pause < kMaxFailurePause; ++i)
        pause *= 2;
    return std::min(pause, kMaxFailurePause);
}

QString RelayJournal::Entry::jobTitle(int send) const
{
    return QStringLiteral("Zelbor Tablet %1 %2-%3")
        .arg(kind == Kind::Bill ? QStringLiteral("conta") : QStringLiteral("pedido"))
        .arg(id)
        .arg(send + 1);
}

bool RelayJournal::Entry::allSent() const
{
    return std::all_of(sends.begin(), sends.end(), [](const Send& s) { return s.done; });
}

bool RelayJournal::Entry::allItemsDone() const
{
    return std::all_of(items.begin(), items.end(), [](const Item& i) { return i.done; });
}

bool RelayJournal::Entry::finished() const
{
    if (kind == Kind::Bill)
        return allSent() && requestDeleted;
    return allSent() && allItemsDone();
}

RelayJournal::RelayJournal(Connection& interfaceDb)
    : m_db(interfaceDb)
{
}

void RelayJournal::reset()
{
    m_loaded = false;
    m_open.clear();
    m_rowOwners.clear();
}

void RelayJournal::load()
{
    if (m_loaded)
        return;
    ensureTables();
    readOpen();
    m_loaded = true;
}

void RelayJournal::ensureTables()
{
    Query q(m_db, QStringLiteral("RelayJournal"));
    q.setSql({ QStringLiteral("select count(*) as N from rdb$relations where rdb$relation_name in "
                              "('RELAY_TICKET', 'RELAY_ITEM')") });
    q.open();
    if (q.fieldAsInteger(QStringLiteral("N")) == 2)
        return;
    for (const QString& statement : kSchema) {
        q.setSql({ statement });
        try {
            q.execute();
        } catch (const DbError&) {
            // A part made by an earlier, interrupted start: whatever is still
            // missing shows in the reads below.
        }
    }
}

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
        m_open.insert(e.id, e);
        if (!e.requestKey.isEmpty())
            m_rowOwners.insert(e.requestKey, e.id);
    }
    if (m_open.isEmpty())
        return;
    q.setSql({ QStringLiteral("select i.* from RELAY_ITEM i join RELAY_TICKET t on t.ID = i.TICKET_ID "
                              "where t.STATE = 0 order by i.TICKET_ID, i.POS") });
    q.open(tx);
    for (q.first(); !q.eof(); q.next()) {
        const qint64 ticket = q.field(QStringLiteral("TICKET_ID")).toLongLong();
        auto it = m_open.find(ticket);
        if (it == m_open.end())
            continue;
        Item item = readItem(q);
        if (!item.done)
            m_rowOwners.insert(item.rowKey, ticket);
        it->items.append(item);
    }
    tx.commit();
}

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

bool RelayJournal::holdsRow(const QString& rowKey) const
{
    return m_rowOwners.contains(rowKey);
}

RelayJournal::Entry* RelayJournal::entryForRequest(const QString& rowKey)
{
    const auto owner = m_rowOwners.constFind(rowKey);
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

void RelayJournal::claim(QList<Entry>& entries, const std::function<void()>& pause)
{
    if (entries.isEmpty())
        return;
    Transaction tx(m_db, Transaction::Mode::ReadWrite, 5);
    Query q(m_db, QStringLiteral("RelayJournal"));
    q.setSql({ QStringLiteral("select gen_id(RELAY_TICKET_ID, %1) as LAST_ID from rdb$database")
                   .arg(entries.size()) });
    q.open(tx);
    const qint64 last = q.field(QStringLiteral("LAST_ID")).toLongLong();
    qint64 next = last - entries.size() + 1;

    QStringList statements;
    for (Entry& e : entries) {
        e.id = next++;
        e.fresh = true;
        const QString doc = joinedLines(e.document.lines);
        QString send[2][3];
        for (int i = 0; i < 2; ++i) {
            if (i < e.sends.size()) {
                send[i][0] = quoted(escaped(e.sends[i].destination));
                send[i][1] = quoted(escaped(e.sends[i].portPath));
                send[i][2] = e.sends[i].done ? QStringLiteral("1") : QStringLiteral("0");
            } else {
                send[i][0] = send[i][1] = QStringLiteral("NULL");
                send[i][2] = QStringLiteral("1");
            }
        }
        statements.append(
            QStringLiteral(
                "insert into RELAY_TICKET (ID, KIND, CREATED, TABLE_KEY, WAITER_CODE, WAITER_NAME, "
                "SLOT, FONT_SIZE, PREAMBLE, LINE_COUNT, DOC, SENDS, DEST1, PORT1, SENT1, DEST2, PORT2, "
                "SENT2, REQUEST_KEY, REQUEST_ID, REQUEST_DELETED, STATE, DISMISSED, FAILURES) values (")
            + QStringList { QString::number(e.id), quoted(kindCode(e.kind)), stamp(e.created),
                quoted(escaped(e.tableKey)), quoted(escaped(e.waiterCode)), quoted(escaped(e.waiterName)),
                QString::number(e.slot), QString::number(e.document.font.pointSize),
                quoted(joinedLines(e.preamble)), QString::number(e.document.lines.size()),
                quoted(doc.left(kLiteralPart)), QString::number(e.sends.size()), send[0][0], send[0][1],
                send[0][2], send[1][0], send[1][1], send[1][2],
                e.requestKey.isEmpty() ? QStringLiteral("NULL") : quoted(e.requestKey),
                optionalInt(e.requestId), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                QStringLiteral("0") }
                  .join(QLatin1Char(','))
            + QLatin1Char(')'));
        for (qsizetype from = kLiteralPart; from < doc.size(); from += kLiteralPart)
            statements.append(QStringLiteral("update RELAY_TICKET set DOC = DOC || %1 where ID = %2")
                                  .arg(quoted(doc.mid(from, kLiteralPart)))
                                  .arg(e.id));
        for (const Item& it : e.items)
            statements.append(
                QStringLiteral("insert into RELAY_ITEM (TICKET_ID, POS, ROW_KEY, SUITE_ID, QUEUE_ID, MESA, "
                               "CODIGO, NOMEP, TEXTO, QUANT, VALOR, VEND, VEND_TEXT, DONE) values (")
                + QStringList { QString::number(e.id), QString::number(it.position), quoted(it.rowKey),
                    QString::number(it.suiteId), optionalInt(it.queueId), quoted(escaped(it.row.mesa)),
                    quoted(escaped(it.row.codigo)), quoted(escaped(it.row.nomep)),
                    quoted(escaped(it.row.texto)), number(it.row.quant), number(it.row.valor),
                    QString::number(it.row.vend), quoted(escaped(it.row.vendText)),
                    it.done ? QStringLiteral("1") : QStringLiteral("0") }
                      .join(QLatin1Char(','))
                + QLatin1Char(')'));
    }
    // One transaction, sent in few round trips.
    const Batch batch(statements);
    for (int b = 0; b < batch.blockCount(); ++b) {
        batch.run(b, q, tx);
        if (pause)
            pause();
    }
    tx.commit();

    for (Entry& e : entries) {
        m_open.insert(e.id, e);
        for (const Item& it : e.items)
            if (!it.done)
                m_rowOwners.insert(it.rowKey, e.id);
        if (!e.requestKey.isEmpty())
            m_rowOwners.insert(e.requestKey, e.id);
    }
}

void RelayJournal::recordSent(Entry& entry, int send)
{
    entry.sends[send].done = true;
    entry.sends[send].asRecorded = true;
    m_unrecordedSends.remove({ entry.id, send });
    Query q(m_db, QStringLiteral("RelayJournal"));
    q.setSql({ sentStatement(entry, send) });
    q.execute();
}

void RelayJournal::noteSent(Entry& entry, int send)
{
    entry.sends[send].done = true;
    m_unrecordedSends.insert({ entry.id, send });
}

QString RelayJournal::sentStatement(const Entry& entry, int send) const
{
    return QStringLiteral("update RELAY_TICKET set SENT%1 = 1, DEST%1 = %2, PORT%1 = %3 where ID = %4")
        .arg(send + 1)
        .arg(quoted(escaped(entry.sends[send].destination)), quoted(escaped(entry.sends[send].portPath)))
        .arg(entry.id);
}

QStringList RelayJournal::pendingWrites(const QList<Entry*>& entries) const
{
    // One update of the ticket row for its noted sends and, when everything
    // of it is done, its end: an ended ticket's items need no flags of their
    // own (only open tickets' items are ever read back as they are). Ended
    // tickets whose sends went where the journal says share one statement.
    QStringList statements;
    QStringList plainlyEnded;
    for (const Entry* entry : entries) {
        bool asRecorded = true;
        QStringList sets;
        for (int i = 0; i < entry->sends.size(); ++i)
            if (m_unrecordedSends.contains({ entry->id, i })) {
                asRecorded = asRecorded && entry->sends[i].asRecorded;
                sets.append(QStringLiteral("SENT%1 = 1, DEST%1 = %2, PORT%1 = %3")
                                .arg(i + 1)
                                .arg(quoted(escaped(entry->sends[i].destination)),
                                    quoted(escaped(entry->sends[i].portPath))));
            }
        if (entry->finished()) {
            if (asRecorded) {
                plainlyEnded.append(QString::number(entry->id));
                continue;
            }
            sets.append(QStringLiteral("STATE = 1"));
        } else {
            QList<const Item*> done;
            for (const Item& it : entry->items)
                if (it.done && m_unrecordedDone.contains({ entry->id, it.position }))
                    done.append(&it);
            if (!done.isEmpty())
                statements.append(itemsDoneStatement(done, entry->id));
        }
        if (!sets.isEmpty())
            statements.append(QStringLiteral("update RELAY_TICKET set %1 where ID = %2")
                                  .arg(sets.join(QStringLiteral(", ")))
                                  .arg(entry->id));
    }
    // Sends beyond a ticket's own count are recorded as done from the start,
    // so both flags can be set.
    for (qsizetype from = 0; from < plainlyEnded.size(); from += 1000)
        statements.append(
            QStringLiteral("update RELAY_TICKET set SENT1 = 1, SENT2 = 1, STATE = 1 where ID in (%1)")
                .arg(plainlyEnded.mid(from, 1000).join(QLatin1Char(','))));
    return statements;
}

void RelayJournal::noteItemDone(Item& item, qint64 entryId)
{
    item.done = true;
    m_unrecordedDone.insert({ entryId, item.position });
}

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
                m_rowOwners.remove(it.rowKey);
        if (entry->finished())
            forget(*entry);
    }
}

void RelayJournal::forget(Entry& entry)
{
    if (!entry.requestKey.isEmpty())
        m_rowOwners.remove(entry.requestKey);
    for (const Item& it : entry.items)
        m_rowOwners.remove(it.rowKey);
    m_open.remove(entry.id); // entry is gone from here on
}

void RelayJournal::recordFailure(Entry& entry, const QString& reason, const QDateTime& now)
{
    entry.error = reason;
    entry.failures += 1;
    entry.nextTry = now.addSecs(RetryPauseSeconds(entry.failures));
    updateProblem(entry);
}

void RelayJournal::recordSuccess(Entry& entry)
{
    if (entry.failures == 0 && entry.error.isEmpty())
        return;
    entry.error.clear();
    entry.failures = 0;
    entry.nextTry = QDateTime();
    updateProblem(entry);
}

void RelayJournal::updateProblem(const Entry& entry)
{
    Query q(m_db, QStringLiteral("RelayJournal"));
    q.setSql(
        { QStringLiteral("update RELAY_TICKET set ERROR = %1, FAILURES = %2, NEXT_TRY = %3, DISMISSED = %4 "
                         "where ID = %5")
                .arg(quoted(escaped(entry.error).left(kErrorLength)))
                .arg(entry.failures)
                .arg(stamp(entry.nextTry))
                .arg(entry.dismissed ? 1 : 0)
                .arg(entry.id) });
    q.execute();
}

QString RelayJournal::itemsDoneStatement(const QList<const Item*>& items, qint64 entryId) const
{
    QStringList positions;
    for (const Item* it : items)
        positions.append(QString::number(it->position));
    return QStringLiteral("update RELAY_ITEM set DONE = 1 where TICKET_ID = %1 and POS in (%2)")
        .arg(entryId)
        .arg(positions.join(QLatin1Char(',')));
}

void RelayJournal::recordRequestDeleted(Entry& entry)
{
    entry.requestDeleted = true;
    Query q(m_db, QStringLiteral("RelayJournal"));
    q.setSql({ QStringLiteral("update RELAY_TICKET set REQUEST_DELETED = 1 where ID = %1").arg(entry.id) });
    q.execute();
}

void RelayJournal::closeIfFinished(Entry& entry)
{
    // Items marked done leave the rows they held.
    for (const Item& it : entry.items)
        if (it.done)
            m_rowOwners.remove(it.rowKey);
    if (!entry.finished())
        return;
    Query q(m_db, QStringLiteral("RelayJournal"));
    for (int i = 0; i < entry.sends.size(); ++i)
        if (m_unrecordedSends.contains({ entry.id, i })) {
            q.setSql({ sentStatement(entry, i) });
            q.execute();
            m_unrecordedSends.remove({ entry.id, i });
        }
    q.setSql({ QStringLiteral("update RELAY_TICKET set STATE = 1 where ID = %1").arg(entry.id) });
    q.execute();
    forget(entry);
}

void RelayJournal::dismiss(qint64 entryId)
{
    Entry* entry = find(entryId);
    if (!entry)
        return;
    entry->dismissed = true;
    updateProblem(*entry);
}

bool RelayJournal::due(const Entry& entry, const QDateTime& now)
{
    return !entry.nextTry.isValid() || entry.nextTry <= now;
}

QList<RelayJournal::Entry> RelayJournal::history(const QDateTime& since)
{
    QList<Entry> entries;
    QHash<qint64, qsizetype> index;
    Transaction tx(m_db, Transaction::Mode::ReadOnly);
    Query q(m_db, QStringLiteral("RelayJournal"));
    q.setSql({ QStringLiteral("select * from RELAY_TICKET where CREATED >= %1 order by ID desc")
                   .arg(stamp(since)) });
    q.open(tx);
    QSet<qint64> ended;
    for (q.first(); !q.eof(); q.next()) {
        const qint64 id = q.field(QStringLiteral("ID")).toLongLong();
        index.insert(id, entries.size());
        entries.append(readEntry(q));
        if (q.fieldAsInteger(QStringLiteral("STATE")) == 1)
            ended.insert(id);
    }
    q.setSql({ QStringLiteral("select i.* from RELAY_ITEM i join RELAY_TICKET t on t.ID = i.TICKET_ID "
                              "where t.CREATED >= %1 order by i.TICKET_ID, i.POS")
                   .arg(stamp(since)) });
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
    tx.commit();
    return entries;
}
