#include "db/Statements.h"

#include <stdexcept>

#include "db/Schema.h"
#include "text/Formatting.h"

namespace Statements {

namespace {

// A whole number as the text of mask "0".
QString whole(int value)
{
    return QString::number(value);
}

QString comma(const QString& literal)
{
    return literal + QLatin1Char(',');
}

} // namespace

QStringList allOpenAccounts()
{
    return { QStringLiteral("select * from CabMesa ") };
}

QStringList allWaiters()
{
    return { QStringLiteral("select * from vendedor ") };
}

QStringList pendingItems(const QString& tableKey, int slot, const QString& waiterCode)
{
    return { QStringLiteral("select * from mesa where mesa = ") + SqlQuote(tableKey)
        + QStringLiteral(" and imp = ") + SqlQuote(whole(slot)) + QStringLiteral(" and COZINHA = ")
        + SqlQuote(QString::fromLatin1(Schema::Codes::kKitchenPending)) + QStringLiteral(" and vend = ")
        + SqlQuote(waiterCode) + QStringLiteral(" order by mesa ") };
}

QStringList pendingProbe(const QStringList& tableKeys)
{
    QStringList quoted;
    quoted.reserve(tableKeys.size());
    for (const QString& key : tableKeys)
        quoted.append(SqlQuote(key));
    // The server compares mesa and imp exactly as the item select does.
    return { QStringLiteral("select distinct mesa, imp, vend from mesa where COZINHA = ")
        + SqlQuote(QString::fromLatin1(Schema::Codes::kKitchenPending))
        + QStringLiteral(" and imp in ('0','1','2','3','4','5') and mesa in (")
        + quoted.join(QLatin1Char(',')) + QLatin1Char(')') };
}

QStringList monitorRow(int identifier, const QString& dateTimeText, const QString& tableKey,
    const QString& waiterCode, const QString& productName, double quantity, const QString& complement)
{
    using namespace Schema::Suite::Cozinha2;
    return {
        QStringLiteral("Insert Into cozinha2 (id,idmesa,hora,mesa,garcom,caixa,produto,quant,compl) values("),
        QStringLiteral("GEN_ID(COZINHA2,1),"),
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
    return { QStringLiteral("SELECT GEN_ID(MESA,1) AS teste FROM GeraID ") };
}

QStringList copyItem(int newId, const QString& code, double price, double quantity, const QString& mesa,
    const QString& complement, const QString& productName, int waiter)
{
    using namespace Schema::Suite::Mesa;
    return {
        QStringLiteral("insert into mesa (id,idmesa,codigo,valor,quant,mesa,texto,nomep,vend) values ("),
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
    return { QStringLiteral("update  mesa set mesa = 'EXCLUIR' where id = ") + SqlQuote(whole(oldId)) };
}

QStringList purge()
{
    return { QStringLiteral("delete from  mesa  where mesa = 'EXCLUIR'") };
}

QStringList closeRequests()
{
    return { QStringLiteral("select * from mesa where COZINHA = ")
        + SqlQuote(QString::fromLatin1(Schema::Codes::kCloseRequest)) };
}

QStringList accountHeader(const QString& mesa)
{
    return { QStringLiteral("select * from Cabmesa where mesa = ") + SqlQuote(mesa) };
}

QStringList accountItems(const QString& mesa)
{
    return { QStringLiteral("select * from mesa where mesa = ") + SqlQuote(mesa) };
}

QStringList waiterByCode(const QString& code)
{
    return { QStringLiteral("select * from vendedor where codigo = ") + SqlQuote(code) };
}

QStringList accountStatus(const QString& mesa)
{
    return { QStringLiteral("Update CabMesa set STATUS = '1' where mesa = ") + SqlQuote(mesa) };
}

QStringList deleteRequest(int id)
{
    return { QStringLiteral("delete from mesa where id = ") + SqlQuote(whole(id)) };
}

QStringList switchTableProbe(const QString& tableName)
{
    return { QStringLiteral(
                 "select * from rdb$relation_fields  where RDB$RELATION_FIELDS.rdb$relation_name = ")
        + SqlQuote(tableName.toUpper()) };
}

QStringList createSwitchTable(const QString& tableName)
{
    const QString name = tableName.toUpper();
    if (name == QLatin1String(Schema::Interface::kFechar))
        return { QStringLiteral("CREATE TABLE FECHAR ("), QStringLiteral("FECHAR VARCHAR(1)"),
            QStringLiteral(")") };
    if (name == QLatin1String(Schema::Interface::kConfig))
        return { QStringLiteral("CREATE TABLE CONFIG ("), QStringLiteral("COVER VARCHAR(1),"),
            QStringLiteral("SERV  VARCHAR(1),"), QStringLiteral("VLRCOVER  FLOAT,"),
            QStringLiteral("VLRSERV   FLOAT"), QStringLiteral(")") };
    if (name == QLatin1String(Schema::Interface::kPromocao))
        return { QStringLiteral("CREATE TABLE PROMOCAO ("), QStringLiteral("PROMOCAO  VARCHAR(1)"),
            QStringLiteral(")") };
    throw std::invalid_argument("not a switch table: " + tableName.toStdString());
}

} // namespace Statements
