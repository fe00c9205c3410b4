/*
 * Builds the SQL text of each statement as a list of lines for Query::setSql, from Schema names
 * and values quoted by SqlQuote, since queries take no bind parameters. Pieces are joined
 * verbatim, so the blanks inside the literals, doubled or trailing, are part of the fixed text.
 * Inserts put each value on a line of its own, ending in a comma, and the last one closes with
 * ")"; the query joins the lines with line breaks. Numbers are written as quoted literals too.
 */
#include "db/Statements.h"

#include <initializer_list>
#include <stdexcept>

#include "db/Schema.h"
#include "text/Formatting.h"

namespace Statements {

namespace {

namespace Suite = Schema::Suite;
namespace Interface = Schema::Interface;
namespace Codes = Schema::Codes;

// One piece of a statement line: an SQL word or a Schema name (ASCII), or a
// text already made (a quoted value).
struct Piece {
    // The implicit constructors let one braced list mix C strings, read as Latin-1, with QStrings
    // already built.
    Piece(const char* text)
        : text(QLatin1String(text))
    {
    }
    Piece(QString text)
        : text(std::move(text))
    {
    }
    QString text;
};

// A statement line from its pieces, joined as they are.
QString line(std::initializer_list<Piece> pieces)
{
    QString result;
    for (const Piece& piece : pieces)
        result += piece.text;
    return result;
}

// A whole number as the text of mask "0".
QString whole(int value)
{
    // For example, 5 gives "5" and -3 gives "-3".
    return QString::number(value);
}

QString comma(const QString& literal)
{
    return literal + QLatin1Char(',');
}

// A coded value as an SQL string literal.
QString code(const char* value)
{
    return SqlQuote(QLatin1String(value));
}

// A column list as the inserts write it: "(a,b,c)".
QString columns(std::initializer_list<const char*> names)
{
    QStringList list;
    for (const char* name : names)
        list.append(QLatin1String(name));
    // For example, {"id","mesa"} gives "(id,mesa)".
    return QLatin1Char('(') + list.join(QLatin1Char(',')) + QLatin1Char(')');
}

// The printer slots as quoted values: '0','1',...,'5'.
QString slotList()
{
    // Runs from kFirstSlot to kLastSlot inclusive, each slot quoted as a one-digit text.
    QStringList quoted;
    for (int slot = Codes::kFirstSlot; slot <= Codes::kLastSlot; ++slot)
        quoted.append(SqlQuote(whole(slot)));
    return quoted.join(QLatin1Char(','));
}

} // namespace

QStringList allOpenAccounts()
{
    return { line({ "select * from ", Suite::CabMesa::kTable, " " }) };
}

QStringList allWaiters()
{
    return { line({ "select * from ", Suite::Vendedor::kTable, " " }) };
}

QStringList pendingItems(const QString& tableKey, int slot, const QString& waiterCode)
{
    using namespace Interface::Mesa;
    // imp holds the slot as text, so slot 2 is compared as imp = '2'; the waiter code is quoted as
    // text as well.
    return { line({ "select * from ", kTable, " where ", kMesa, " = ", SqlQuote(tableKey), " and ", kImp,
        " = ", SqlQuote(whole(slot)), " and ", kCozinha, " = ", code(Codes::kKitchenPending), " and ", kVend,
        " = ", SqlQuote(waiterCode), " order by ", kMesa, " " }) };
}

QStringList pendingProbe(const QStringList& tableKeys)
{
    using namespace Interface::Mesa;
    // Each key is quoted on its own and the keys are joined by commas, e.g. A and B give 'A','B'.
    QStringList quoted;
    quoted.reserve(tableKeys.size());
    for (const QString& key : tableKeys)
        quoted.append(SqlQuote(key));
    // The server compares mesa and imp exactly as the item select does.
    return { line({ "select distinct ", kMesa, ", ", kImp, ", ", kVend, " from ", kTable, " where ", kCozinha,
        " = ", code(Codes::kKitchenPending), " and ", kImp, " in (", slotList(), ") and ", kMesa, " in (",
        quoted.join(QLatin1Char(',')), ")" }) };
}

QStringList monitorRow(int identifier, const QString& dateTimeText, const QString& tableKey,
    const QString& waiterCode, const QString& productName, double quantity, const QString& complement)
{
    using namespace Suite::Cozinha2;
    // The row id is drawn from the COZINHA2 generator inside the insert, while identifier goes to
    // idmesa; each text is cut before quoting, and the complement is cut first and cleaned after.
    return {
        line({ "Insert Into ", kTable, " ",
            columns({ kId, kIdMesa, kHora, kMesa, kGarcom, kCaixa, kProduto, kQuant, kCompl }), " values(" }),
        line({ "GEN_ID(", Suite::kGeneratorCozinha2, ",1)," }),
        comma(SqlQuote(whole(identifier))),
        comma(SqlQuote(dateTimeText.left(kHoraCut))),
        comma(SqlQuote(tableKey)),
        comma(SqlQuote(waiterCode)),
        comma(SqlQuote(whole(kCaixaValue))),
        comma(SqlQuote(productName.left(kProdutoCut))),
        comma(SqlQuote(SqlDecimal(quantity))),
        SqlQuote(CleanText(complement.left(kComplCut))) + QLatin1Char(')'),
    };
}

QStringList nextMesaId()
{
    using namespace Suite::GeraID;
    // GEN_ID advances the MESA generator by one and reads the new value under the alias teste; the
    // one-row GeraID table makes the select return one row.
    return { line({ "SELECT GEN_ID(", Suite::kGeneratorMesa, ",1) AS ", kTeste, " FROM ", kTable, " " }) };
}

QStringList copyItem(int newId, const QString& code, double price, double quantity, const QString& mesa,
    const QString& complement, const QString& productName, int waiter)
{
    using namespace Suite::Mesa;
    // newId is written to both id and idmesa; the complement is cut to 36 characters and the
    // product name to 24 before quoting.
    return {
        line({ "insert into ", kTable, " ",
            columns({ kId, kIdMesa, kCodigo, kValor, kQuant, kMesa, kTexto, kNomep, kVend }), " values (" }),
        comma(SqlQuote(whole(newId))),
        comma(SqlQuote(whole(newId))),
        comma(SqlQuote(code)),
        comma(SqlQuote(SqlDecimal(price))),
        comma(SqlQuote(SqlDecimal(quantity))),
        comma(SqlQuote(mesa)),
        comma(SqlQuote(complement.left(kTextoCut))),
        comma(SqlQuote(productName.left(kNomepCut))),
        SqlQuote(whole(waiter)) + QLatin1Char(')'),
    };
}

QStringList markItem(int oldId)
{
    using namespace Interface::Mesa;
    // The row is not deleted here; its mesa is rewritten to the transferred code, and purge later
    // removes every row so marked in one statement.
    return { line({ "update  ", kTable, " set ", kMesa, " = ", code(Codes::kTransferred), " where ", kId,
        " = ", SqlQuote(whole(oldId)) }) };
}

QStringList purge()
{
    using namespace Interface::Mesa;
    return { line({ "delete from  ", kTable, "  where ", kMesa, " = ", code(Codes::kTransferred) }) };
}

QStringList closeRequests()
{
    using namespace Interface::Mesa;
    return { line({ "select * from ", kTable, " where ", kCozinha, " = ", code(Codes::kCloseRequest) }) };
}

QStringList accountHeader(const QString& mesa)
{
    using namespace Suite::CabMesa;
    // Writes the table name with the spelling of the header select, not kTable.
    return { line({ "select * from ", kTableInHeaderSelect, " where ", kMesa, " = ", SqlQuote(mesa) }) };
}

QStringList accountItems(const QString& mesa)
{
    using namespace Suite::Mesa;
    return { line({ "select * from ", kTable, " where ", kMesa, " = ", SqlQuote(mesa) }) };
}

QStringList waiterByCode(const QString& code)
{
    using namespace Suite::Vendedor;
    return { line({ "select * from ", kTable, " where ", kCodigo, " = ", SqlQuote(code) }) };
}

QStringList accountStatus(const QString& mesa)
{
    using namespace Suite::CabMesa;
    // Marks every CabMesa row with this mesa, setting STATUS to the bill-produced code written as
    // a quoted number.
    return { line({ "Update ", kTable, " set ", kStatus, " = ", SqlQuote(whole(Codes::kBillProduced)),
        " where ", kMesa, " = ", SqlQuote(mesa) }) };
}

QStringList deleteRequest(int id)
{
    using namespace Interface::Mesa;
    return { line({ "delete from ", kTable, " where ", kId, " = ", SqlQuote(whole(id)) }) };
}

QStringList switchTableProbe(const QString& tableName)
{
    using namespace Interface::RelationFields;
    // The catalogue holds names in upper case, so "fechar" is looked up as 'FECHAR'.
    return { line({ "select * from ", kTable, "  where ", kTableAsQualifier, ".", kRelationName, " = ",
        SqlQuote(tableName.toUpper()) }) };
}

QStringList createSwitchTable(const QString& tableName)
{
    using namespace Interface;
    const QString name = tableName.toUpper();
    // Names are matched in upper case; any other name throws invalid_argument, which
    // BootstrapSwitchTables catches for that table alone.
    if (name == QLatin1String(kFechar))
        return { line({ "CREATE TABLE ", kFechar, " (" }), line({ kFecharColumn, " VARCHAR(1)" }),
            QStringLiteral(")") };
    if (name == QLatin1String(kConfig))
        return { line({ "CREATE TABLE ", kConfig, " (" }), line({ kConfigCover, " VARCHAR(1)," }),
            line({ kConfigServ, "  VARCHAR(1)," }), line({ kConfigVlrCover, "  FLOAT," }),
            line({ kConfigVlrServ, "   FLOAT" }), QStringLiteral(")") };
    if (name == QLatin1String(kPromocao))
        return { line({ "CREATE TABLE ", kPromocao, " (" }), line({ kPromocaoColumn, "  VARCHAR(1)" }),
            QStringLiteral(")") };
    throw std::invalid_argument("not a switch table: " + tableName.toStdString());
}

} // namespace Statements
