/*
 * Runs SQL text through a Connection's attachment and keeps a select's whole result in memory.
 * fetchAll prepares the Windows-1252 encoded text, checks every output column's type, reads every
 * row into QVariants and commits; runStatement executes without keeping rows and records the
 * affected count. Each run uses a read-committed transaction of its own unless the caller passes a
 * Transaction of the same connection, whose end is left to the caller. Client errors become
 * DbError through fail, which first lets the connection drop a lost attachment. The field
 * accessors read the current row by case-insensitive name and convert it by the stored variant
 * type.
 */
#include "db/Query.h"

#include <charconv>
#include <cmath>
#include <limits>

#include <QDate>
#include <QDateTime>
#include <QTime>

#include "config/WholeNumber.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/FbClient.h"
#include "db/Transaction.h"
#include "text/Formatting.h"
#include "text/Windows1252.h"

using namespace Firebird;

namespace {

using CursorGuard = FbClient::Owned<IResultSet, &IResultSet::close<CheckStatusWrapper>>;
using BlobGuard = FbClient::Owned<IBlob, &IBlob::close<CheckStatusWrapper>>;
using TransactionGuard = FbClient::Owned<ITransaction, &ITransaction::rollback<CheckStatusWrapper>>;
using StatementGuard = FbClient::Owned<IStatement, &IStatement::free<CheckStatusWrapper>>;

ITransaction* startTransaction(IAttachment* attachment, ThrowStatusWrapper* st)
{
    // Built once and reused: every own transaction gets the same TPB (read-write, read committed,
    // ten-second lock wait by the default arguments).
    static const QByteArray tpb = FbClient::transactionParameters();
    return attachment->startTransaction(
        st, static_cast<unsigned>(tpb.size()), reinterpret_cast<const unsigned char*>(tpb.constData()));
}

// A statement prepared in a read-committed transaction of its own; the
// statement is freed before the transaction is rolled back unless committed.
struct PreparedStatement {
    // The statement's own transaction, or none when it runs in one the caller
    // holds (running).
    TransactionGuard transaction;
    // The transaction the statement runs in: the caller's when one was given, else the own one;
    // readField also needs it to open blobs.
    ITransaction* running;
    StatementGuard statement;

    // Members are initialised in declaration order, so the own transaction exists before prepare
    // uses running. On destruction the statement is freed before that transaction is rolled back,
    // and if prepare throws, the already built transaction guard rolls back.
    PreparedStatement(IAttachment* attachment, ThrowStatusWrapper* st, const QByteArray& text,
        ITransaction* outer = nullptr)
        : transaction(outer ? nullptr : startTransaction(attachment, st))
        , running(outer ? outer : transaction.get())
        , statement(attachment->prepare(st, running, static_cast<unsigned>(text.size()), text.constData(),
              FbClient::kDialect, IStatement::PREPARE_PREFETCH_METADATA))
    {
    }
    // Commits the statement's own transaction; one held by the caller is the
    // caller's to end.
    void commit(ThrowStatusWrapper* st)
    {
        // Empty for a caller's transaction, and also after end has already committed the own one.
        if (transaction.get())
            transaction.end<&ITransaction::commit<ThrowStatusWrapper>>(st);
    }
};

double scaled(qint64 value, int scale)
{
    // Example: a stored 12345 with scale -2 reads as 12345 / 100.0 = 123.45.
    if (scale >= 0)
        return static_cast<double>(value);
    // Dividing by the exact power of ten gives the double nearest the decimal.
    return static_cast<double>(value) / std::pow(10.0, -scale);
}

// A single-precision value as the double of its shortest decimal text, so that
// a stored 1.1 reads as 1.1 and not 1.10000002384186.
double widened(float value)
{
    // Infinities and NaN skip the text round trip and are converted directly.
    if (!std::isfinite(value))
        return static_cast<double>(value);
    char text[32];
    // to_chars without a precision writes the shortest text that reads back as the same float,
    // such as "1.1"; from_chars then parses that text as a double, giving the double nearest 1.1
    // rather than the float's exact binary value.
    const auto written = std::to_chars(text, text + sizeof text, value);
    double result = 0;
    std::from_chars(text, written.ptr, result);
    return result;
}

QDate decodeDate(ISC_DATE date)
{
    unsigned year = 0, month = 0, day = 0;
    FbClient::util()->decodeDate(date, &year, &month, &day);
    return QDate(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day));
}

QTime decodeTime(ISC_TIME time)
{
    // Example: a fractions value of 12345 gives 1234 milliseconds; the last tenth is dropped by
    // the integer division.
    unsigned hours = 0, minutes = 0, seconds = 0, fractions = 0;
    FbClient::util()->decodeTime(time, &hours, &minutes, &seconds, &fractions);
    // Fractions are tenths of a millisecond.
    return QTime(static_cast<int>(hours), static_cast<int>(minutes), static_cast<int>(seconds),
        static_cast<int>(fractions / 10));
}

QByteArray readBlob(
    IAttachment* attachment, ITransaction* transaction, ThrowStatusWrapper* status, ISC_QUAD id)
{
    // The guard closes the blob if a read throws; on the normal path end closes it and gives it
    // up.
    BlobGuard blob(attachment->openBlob(status, transaction, &id, 0, nullptr));
    QByteArray data;
    char segment[16384];
    for (;;) {
        unsigned length = 0;
        // Reads up to 16 KB per call. RESULT_SEGMENT means the segment was larger than the buffer
        // and the rest comes in the next call, so both results append and loop; any other result
        // ends the blob.
        const int result = blob->getSegment(status, sizeof segment, segment, &length);
        if (result != IStatus::RESULT_OK && result != IStatus::RESULT_SEGMENT)
            break;
        data.append(segment, static_cast<qsizetype>(length));
    }
    blob.end<&IBlob::close<ThrowStatusWrapper>>(status);
    return data;
}

// The column types readField converts. Anything else (arrays, and the types of
// later server versions) cannot be read: a select returning such a column fails
// instead of reading it as NULL.
bool isReadable(unsigned type)
{
    switch (type) {
    case SQL_TEXT:
    case SQL_VARYING:
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
    case SQL_TIMESTAMP:
    case SQL_BOOLEAN:
    case SQL_BLOB:
    case SQL_QUAD:
    case SQL_NULL: // always NULL
        return true;
    default:
        return false;
    }
}

// The column's type code, without the nullable flag.
unsigned columnType(IMessageMetadata* metadata, ThrowStatusWrapper* status, unsigned index)
{
    // The low bit is the nullable flag: a nullable column reports its type code plus one, for
    // example 449 for SQL_VARYING (448).
    return metadata->getType(status, index) & ~1u;
}

DbError unsupportedType(const QString& queryName, const QString& column, unsigned type)
{
    return DbError(QStringLiteral("%1: a coluna '%2' é de um tipo que não pode ser lido (código do tipo %3)")
                       .arg(queryName, column)
                       .arg(type));
}

// One field of a fetched message as a QVariant (NULL: invalid QVariant). A
// value of a type that is not readable throws DbError naming the query and the
// column (Query::open refuses such columns before fetching).
QVariant readField(IAttachment* attachment, ITransaction* transaction, ThrowStatusWrapper* status,
    IMessageMetadata* metadata, unsigned index, const unsigned char* message, const QString& queryName,
    const QString& column)
{
    // The NULL indicator is a short at the offset the metadata gives; any nonzero value means
    // NULL, and then no data is read.
    if (*reinterpret_cast<const ISC_SHORT*>(message + metadata->getNullOffset(status, index)))
        return QVariant();
    const unsigned char* data = message + metadata->getOffset(status, index);
    const unsigned type = columnType(metadata, status, index);
    const int scale = metadata->getScale(status, index);
    switch (type) {
    // CHAR values keep their trailing blank padding because the full declared length is decoded.
    case SQL_TEXT:
        return Windows1252::decode(QByteArray(
            reinterpret_cast<const char*>(data), static_cast<qsizetype>(metadata->getLength(status, index))));
    case SQL_VARYING: {
        // VARCHAR data starts with its actual length as an unsigned short, followed by that many
        // bytes.
        const auto length = *reinterpret_cast<const ISC_USHORT*>(data);
        return Windows1252::decode(QByteArray(
            reinterpret_cast<const char*>(data + sizeof(ISC_USHORT)), static_cast<qsizetype>(length)));
    }
    case SQL_SHORT: {
        const qint64 value = *reinterpret_cast<const ISC_SHORT*>(data);
        // Integers with a negative scale (NUMERIC or DECIMAL) become doubles; plain integers stay
        // qint64, so the accessors see LongLong.
        return scale < 0 ? QVariant(scaled(value, scale)) : QVariant(value);
    }
    case SQL_LONG: {
        const qint64 value = *reinterpret_cast<const ISC_LONG*>(data);
        return scale < 0 ? QVariant(scaled(value, scale)) : QVariant(value);
    }
    case SQL_INT64: {
        const qint64 value = *reinterpret_cast<const ISC_INT64*>(data);
        return scale < 0 ? QVariant(scaled(value, scale)) : QVariant(value);
    }
    case SQL_FLOAT:
        return QVariant(widened(*reinterpret_cast<const float*>(data)));
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return QVariant(*reinterpret_cast<const double*>(data));
    case SQL_TYPE_DATE:
        return QVariant(decodeDate(*reinterpret_cast<const ISC_DATE*>(data)));
    case SQL_TYPE_TIME:
        return QVariant(decodeTime(*reinterpret_cast<const ISC_TIME*>(data)));
    case SQL_TIMESTAMP: {
        const auto* stamp = reinterpret_cast<const ISC_TIMESTAMP*>(data);
        return QVariant(QDateTime(decodeDate(stamp->timestamp_date), decodeTime(stamp->timestamp_time)));
    }
    case SQL_BOOLEAN:
        return QVariant(*reinterpret_cast<const FB_BOOLEAN*>(data) != 0);
    case SQL_BLOB:
    case SQL_QUAD: {
        const QByteArray bytes
            = readBlob(attachment, transaction, status, *reinterpret_cast<const ISC_QUAD*>(data));
        // Text blobs are decoded as Windows-1252 strings; any other subtype stays raw bytes, which
        // fieldAsText decodes the same way.
        if (metadata->getSubType(status, index) == isc_blob_text)
            return Windows1252::decode(bytes);
        return QVariant(bytes);
    }
    default: // SQL_NULL comes with its NULL flag set; nothing else gets here
        throw unsupportedType(queryName, column, type);
    }
}

bool returnsRows(unsigned statementType)
{
    // Only these two types have a cursor; every other statement, execute procedure included, is
    // run with execute.
    return statementType == isc_info_sql_stmt_select || statementType == isc_info_sql_stmt_select_for_upd;
}

// Days since 1899-12-30 plus the fraction of the day: the date-time number the
// suite's programs use when a date is read as a number.
double dateTimeNumber(const QDate& date, const QTime& time)
{
    // An invalid date counts as day 0, so a time alone gives only the fraction of the day.
    // Example: 1900-01-01 18:00 gives 2 + 0.75 = 2.75.
    double number = date.isValid() ? static_cast<double>(QDate(1899, 12, 30).daysTo(date)) : 0.0;
    if (time.isValid())
        number += time.msecsSinceStartOfDay() / 86400000.0;
    return number;
}

} // namespace

Query::Query(Connection& connection, QString name)
    : m_connection(connection)
    , m_name(std::move(name))
{
}

void Query::close()
{
    // Drops the fetched rows and the column names; the SQL text and the affected-row count are
    // kept.
    m_open = false;
    m_columnNames.clear();
    m_fieldNames.clear();
    m_rows.clear();
    m_row = 0;
}

void Query::setSql(const QStringList& lines)
{
    // close comes first, so field access cannot read the rows of the previous text.
    close();
    clearSql();
    for (const QString& line : lines)
        addLine(line);
}

QString Query::sql() const
{
    return m_lines.join(QLatin1Char('\n'));
}

void Query::fail(const DbError& error)
{
    // The connection is told before the throw, so a lost attachment is detached and the next
    // statement attaches again.
    m_connection.noteFailure(error.connectionLost());
    throw error;
}

void Query::open()
{
    run(nullptr, true);
}

void Query::open(Transaction& transaction)
{
    run(&transaction, true);
}

void Query::execute()
{
    run(nullptr, false);
}

void Query::execute(Transaction& transaction)
{
    run(&transaction, false);
}

void Query::run(Transaction* outer, bool fetch)
{
    // A transaction of another connection would be handed to this attachment's prepare; it is
    // refused before anything runs.
    if (outer && &outer->connection() != &m_connection)
        throw DbError(QStringLiteral("%1: a transação é de outra conexão.").arg(m_name));
    if (fetch)
        fetchAll(outer);
    else
        runStatement(outer);
}

void Query::fetchAll(Transaction* outer)
{
    close();
    // Taken outside the try: an attach failure throws DbError from Connection::open directly,
    // before the statement is counted.
    IAttachment* attachment = m_connection.attachment(); // opens a closed connection
    m_connection.countStatement();
    const QByteArray text = Windows1252::encode(sql());
    try {
        FbClient::Status status;
        ThrowStatusWrapper* st = status.throwing();
        // Prepares here; with no outer transaction this also starts the statement's own one, which
        // is rolled back on any throw below.
        PreparedStatement run(attachment, st, text, outer ? outer->handle() : nullptr);
        const FbClient::Released<IMessageMetadata> metadata(run.statement->getOutputMetadata(st));
        const unsigned count = metadata->getCount(st);
        for (unsigned i = 0; i < count; ++i) {
            const QString alias = Windows1252::decode(QByteArray(metadata->getAlias(st, i)));
            // Refused before the statement runs, whether or not a row would
            // hold a value in the column.
            if (const unsigned type = columnType(metadata.get(), st, i); !isReadable(type))
                throw unsupportedType(m_name, alias, type);
            m_columnNames.append(alias);
            // Names are kept twice: as returned, for error messages, and upper-cased, for the
            // case-insensitive look-up of value and hasField.
            m_fieldNames.append(alias.toUpper());
        }
        // One buffer sized by the metadata receives each fetched row; keepRow copies its fields
        // out before the next fetch overwrites it.
        std::vector<unsigned char> message(metadata->getMessageLength(st));
        auto keepRow = [&] {
            std::vector<QVariant> row;
            row.reserve(count);
            for (unsigned i = 0; i < count; ++i)
                row.push_back(readField(attachment, run.running, st, metadata.get(), i, message.data(),
                    m_name, m_columnNames[static_cast<qsizetype>(i)]));
            m_rows.push_back(std::move(row));
        };
        if (returnsRows(run.statement->getType(st))) {
            CursorGuard cursor(
                run.statement->openCursor(st, run.running, nullptr, nullptr, metadata.get(), 0));
            // Stops at RESULT_NO_DATA; errors throw through st. Every row, blobs included, is read
            // here while its transaction is still alive.
            while (cursor->fetchNext(st, message.data()) == IStatus::RESULT_OK)
                keepRow();
            cursor.end<&IResultSet::close<ThrowStatusWrapper>>(st);
        } else {
            // A statement that returns no result set: run it; a single row of
            // output parameters (execute procedure) is kept as the result.
            run.statement->execute(st, run.running, nullptr, nullptr, count ? metadata.get() : nullptr,
                count ? message.data() : nullptr);
            if (count)
                keepRow();
        }
        // Runs last: the cursor is closed and all blobs are read, so committing the own
        // transaction cannot take away anything still needed.
        run.commit(st);
    } catch (const FbException& e) {
        // A failure leaves the query closed with no partial rows, so value then throws for every
        // name.
        close();
        fail(FbClient::toDbError(e.getStatus()));
    } catch (const DbError&) {
        close();
        throw;
    }
    // Set only after success; m_row 0 makes the first row current.
    m_open = true;
    m_row = 0;
}

void Query::runStatement(Transaction* outer)
{
    close();
    // Reset first, so a failed statement or a select run here shows 0 affected rows.
    m_rowsAffected = 0;
    IAttachment* attachment = m_connection.attachment();
    m_connection.countStatement();
    const QByteArray text = Windows1252::encode(sql());
    try {
        FbClient::Status status;
        ThrowStatusWrapper* st = status.throwing();
        PreparedStatement run(attachment, st, text, outer ? outer->handle() : nullptr);
        if (returnsRows(run.statement->getType(st))) {
            // A select run as a plain statement: opened and closed, rows unread.
            CursorGuard cursor(run.statement->openCursor(st, run.running, nullptr, nullptr, nullptr, 0));
            cursor.end<&IResultSet::close<ThrowStatusWrapper>>(st);
        } else {
            const FbClient::Released<IMessageMetadata> metadata(run.statement->getOutputMetadata(st));
            const unsigned count = metadata->getCount(st);
            // Output parameters of an execute procedure are received into this buffer and then
            // discarded.
            std::vector<unsigned char> message(count ? metadata->getMessageLength(st) : 0);
            run.statement->execute(st, run.running, nullptr, nullptr, count ? metadata.get() : nullptr,
                count ? message.data() : nullptr);
            // Example: an update that changes three rows leaves 3 here.
            m_rowsAffected = run.statement->getAffectedRecords(st);
        }
        run.commit(st);
    } catch (const FbException& e) {
        fail(FbClient::toDbError(e.getStatus()));
    }
}

bool Query::hasField(const QString& name) const
{
    return m_fieldNames.contains(name.toUpper());
}

const QVariant& Query::value(const QString& name) const
{
    static const QVariant null;
    // A closed query has no fields, so every name fails until the next successful open.
    const int column = m_open ? static_cast<int>(m_fieldNames.indexOf(name.toUpper())) : -1;
    if (column < 0)
        throw DbError(QStringLiteral("%1: Field '%2' not found").arg(m_name, name));
    // An open result with no rows gives NULL for a known column rather than throwing.
    if (m_rows.empty())
        return null;
    // Past the end the last row stays current, as a walk leaves it.
    const size_t row = static_cast<size_t>(qMin(m_row, rowCount() - 1));
    return m_rows[row][static_cast<size_t>(column)];
}

QVariant Query::field(const QString& name) const
{
    return value(name);
}

QString Query::fieldAsText(const QString& name) const
{
    const QVariant& v = value(name);
    const RegionalSettings& rs = m_connection.regional();
    // The text follows the stored type: numbers use the connection's regional settings, booleans
    // become "True" or "False", NULL gives an empty string and byte arrays are decoded as
    // Windows-1252.
    switch (v.typeId()) {
    case QMetaType::UnknownType:
        return QString();
    case QMetaType::QString:
        return v.toString();
    case QMetaType::LongLong:
        return QString::number(v.toLongLong());
    case QMetaType::Double:
        return NumberText(v.toDouble(), rs);
    case QMetaType::QDate:
        return rs.dateText(v.toDate());
    case QMetaType::QTime:
        return rs.timeText(v.toTime());
    case QMetaType::QDateTime:
        return rs.dateTimeText(v.toDateTime());
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QByteArray:
        return Windows1252::decode(v.toByteArray());
    default:
        return v.toString();
    }
}

double Query::fieldAsFloat(const QString& name) const
{
    const QVariant& v = value(name);
    // Dates and times become the date-time number of dateTimeNumber; strings and other types are
    // read as regional numbers, with blank text giving 0 and unreadable text throwing DbError.
    switch (v.typeId()) {
    case QMetaType::UnknownType:
        return 0.0;
    case QMetaType::LongLong:
        return static_cast<double>(v.toLongLong());
    case QMetaType::Double:
        return v.toDouble();
    case QMetaType::Bool:
        return v.toBool() ? 1.0 : 0.0;
    case QMetaType::QDate:
        return dateTimeNumber(v.toDate(), QTime());
    case QMetaType::QTime:
        return dateTimeNumber(QDate(), v.toTime());
    case QMetaType::QDateTime:
        return dateTimeNumber(v.toDateTime().date(), v.toDateTime().time());
    default: {
        const QString text = fieldAsText(name);
        if (TrimText(text).isEmpty())
            return 0.0;
        if (const auto number = ReadNumber(text, m_connection.regional()))
            return *number;
        throw DbError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    }
    }
}

int Query::fieldAsInteger(const QString& name) const
{
    const QVariant& v = value(name);
    // Checked as a double: a value outside int's range, infinite or NaN throws instead of
    // overflowing the cast. Example: 3000000000 throws.
    auto checked = [&](double number) {
        if (!std::isfinite(number) || number < std::numeric_limits<int>::min()
            || number > std::numeric_limits<int>::max())
            throw DbError(
                QStringLiteral("%1: value of field '%2' is out of the integer range").arg(m_name, name));
        return static_cast<int>(number);
    };
    switch (v.typeId()) {
    case QMetaType::UnknownType:
        return 0;
    case QMetaType::LongLong:
        return checked(static_cast<double>(v.toLongLong()));
    case QMetaType::Double:
        // Example: 2.5 gives 3 and -2.5 gives -3.
        return checked(std::round(v.toDouble())); // halves away from zero
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        // Dates round down to whole days: 1900-01-01 18:00 gives floor(2.75) = 2. A QTime is not
        // listed here and takes the text path below.
        return checked(std::floor(fieldAsFloat(name)));
    default: {
        const QString text = fieldAsText(name);
        if (TrimText(text).isEmpty())
            return 0;
        // Unlike fieldAsFloat, the text is read by ReadWholeNumber and not with the regional
        // settings.
        if (const auto number = ReadWholeNumber(text))
            return *number;
        throw DbError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    }
    }
}
