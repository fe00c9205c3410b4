#include "relay/PendingItem.h"

#include "db/Query.h"

QList<PendingItem> ReadPendingItems(Query& query)
{
    QList<PendingItem> items;
    for (query.first(); !query.eof(); query.next()) {
        PendingItem item;
        item.id = query.fieldAsInteger(QStringLiteral("id"));
        item.mesa = query.fieldAsText(QStringLiteral("Mesa"));
        item.quant = query.fieldAsFloat(QStringLiteral("Quant"));
        item.codigo = query.fieldAsText(QStringLiteral("Codigo"));
        item.nomep = query.fieldAsText(QStringLiteral("Nomep"));
        item.texto = query.fieldAsText(QStringLiteral("Texto"));
        item.valor = query.fieldAsFloat(QStringLiteral("Valor"));
        item.vend = query.fieldAsInteger(QStringLiteral("Vend"));
        item.vendText = query.fieldAsText(QStringLiteral("Vend"));
        items.append(item);
    }
    return items;
}
