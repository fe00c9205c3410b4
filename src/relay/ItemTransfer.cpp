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

void CopyItem(Databases& dbs, const PendingItem& item, int newId)
{
    dbs.Atualiza.setSql(Statements::copyItem(
        newId, item.codigo, item.valor, item.quant, item.mesa, item.texto, item.nomep, item.vend));
    dbs.Atualiza.execute();
}

void MarkItem(Databases& dbs, const PendingItem& item)
{
    dbs.erro.setSql(Statements::markItem(item.id));
    dbs.erro.execute();
    if (dbs.erro.rowsAffected() == 0)
        throw DbError(
            QStringLiteral("O item \"%1\" da mesa %2 (id %3 na fila dos tablets) foi copiado para o Zelbor "
                           "mas não pôde ser marcado como enviado.")
                .arg(item.nomep, item.mesa)
                .arg(item.id));
}

void PurgeTransferred(Databases& dbs)
{
    dbs.erro.setSql(Statements::purge());
    dbs.erro.execute();
}
