#include "relay/ItemTransfer.h"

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

quint64 MarkItemRow(Databases& dbs, std::optional<int> queueId, const QString& rowKey, Transaction& tx)
{
    dbs.erro.setSql(Statements::markItemKeyed(queueId, rowKey));
    dbs.erro.execute(tx);
    return dbs.erro.rowsAffected();
}

void PurgeTransferred(Databases& dbs)
{
    dbs.erro.setSql(Statements::purge());
    dbs.erro.execute();
}
