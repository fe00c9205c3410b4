#include "relay/ItemTransfer.h"

#include <cmath>

#include "db/Databases.h"
#include "db/DbError.h"
#include "db/Schema.h"
#include "db/Statements.h"
#include "db/Transaction.h"
#include "relay/PendingItem.h"

int DrawMesaIds(Databases& dbs, int count)
{
    Query& q = dbs.Atualiza;
    q.setSql(Statements::nextMesaIds(count));
    q.open();
    q.first();
    if (q.eof())
        throw DbError(QStringLiteral("GeraID não tem nenhuma linha: o gerador MESA não pode ser lido."));
    const int last = q.fieldAsInteger(QString::fromLatin1(Schema::Suite::GeraID::kTeste));
    q.close();
    return last - count + 1;
}

void CopyItem(Databases& dbs, const PendingItem& item, int newId, Transaction& suite)
{
    dbs.Atualiza.setSql(Statements::copyItem(
        newId, item.codigo, item.valor, item.quant, item.mesa, item.texto, item.nomep, item.vend));
    dbs.Atualiza.execute(suite);
}

QString SuiteRefusal(double valor, double quant)
{
    // The suite keeps prices and quantities as double precision, written with
    // three decimals; an amount of 10^15 or more (or no number at all) cannot
    // be written so, and no price or quantity comes near it.
    constexpr double kLargest = 1e15;
    auto fits = [](double v) { return std::isfinite(v) && std::fabs(v) < kLargest; };
    if (!fits(valor))
        return QStringLiteral("valor fora do que o Zelbor aceita");
    if (!fits(quant))
        return QStringLiteral("quantidade fora do que o Zelbor aceita");
    return QString();
}

quint64 MarkItemRow(Databases& dbs, const Statements::QueueRow& row, Transaction& tx)
{
    dbs.erro.setSql(Statements::markItemKeyed(row));
    dbs.erro.execute(tx);
    return dbs.erro.rowsAffected();
}

void PurgeTransferred(Databases& dbs)
{
    dbs.erro.setSql(Statements::purge());
    dbs.erro.execute();
}
