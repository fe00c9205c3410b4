#include "relay/PendingItem.h"

#include "db/Query.h"
#include "text/Windows1252.h"

QString RowKeyText(const Query& query)
{
    // The key is 8 bytes the server sends as text of no character set; the
    // query read them as Windows-1252, which maps every byte to one
    // character and back.
    return QString::fromLatin1(Windows1252::encode(query.fieldAsText(QStringLiteral("ROW_KEY"))).toHex());
}

QList<PendingItem> ReadPendingItems(Query& query)
{
    QList<PendingItem> items;
    for (query.first(); !query.eof(); query.next()) {
        PendingItem item;
        item.id = query.fieldAsInteger(QStringLiteral("id"));
        item.hasId = query.field(QStringLiteral("id")).isValid();
        if (query.hasField(QStringLiteral("ROW_KEY")))
            item.rowKey = RowKeyText(query);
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
