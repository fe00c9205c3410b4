#include "relay/ItemTransfer.h"

#include "db/Databases.h"
#include "db/DbError.h"
#include "db/Statements.h"
#include "relay/PendingItem.h"

int DrawMesaId(Databases& dbs)
{
    Query& q = dbs.Atualiza;
    q.setSql(Statements::nextMesaId());
    q.open();
    q.first();
    if (q.eof())
        throw DbError(QStringLiteral("GeraID não tem nenhuma linha: o gerador MESA não pode ser lido."));
    const int id = q.fieldAsInteger(QStringLiteral("teste"));
    q.close();
    return id;
}

void TransferItem(Databases& dbs, const PendingItem& item, int newId)
{
    dbs.Atualiza.setSql(Statements::copyItem(
        newId, item.codigo, item.valor, item.quant, item.mesa, item.texto, item.nomep, item.vend));
    dbs.Atualiza.execute();
    dbs.erro.setSql(Statements::markItem(item.id));
    dbs.erro.execute();
}

void PurgeTransferred(Databases& dbs)
{
    dbs.erro.setSql(Statements::purge());
    dbs.erro.execute();
}
