#include "relay/PendingItem.h"

#include "db/Query.h"
#include "db/Schema.h"
#include "text/Windows1252.h"

QString RowKeyText(const Query& query)
{
    // The key is 8 bytes the server sends as text of no character set; the
    // query read them as Windows-1252, which maps every byte to one
    // character and back.
    return QString::fromLatin1(Windows1252::encode(query.fieldAsText(QStringLiteral("ROW_KEY"))).toHex());
}

quint64 RowNumber(const QString& rowKey)
{
    // Eight bytes: the table in the first, the high part of the record
    // number in the next three, then its low 32 bits, least significant
    // first.
    const QByteArray key = QByteArray::fromHex(rowKey.toLatin1());
    if (key.size() != 8)
        return 0;
    auto byte = [&](int i) { return static_cast<quint64>(static_cast<unsigned char>(key.at(i))); };
    const quint64 low = byte(4) | (byte(5) << 8) | (byte(6) << 16) | (byte(7) << 24);
    const quint64 high = (byte(1) << 16) | (byte(2) << 8) | byte(3);
    return (high << 32) | low;
}

namespace {

namespace Q = Schema::Interface::Mesa;

QString col(const char* name)
{
    return QString::fromLatin1(name);
}

} // namespace

QList<PendingItem> ReadPendingItems(Query& query)
{
    QList<PendingItem> items;
    for (query.first(); !query.eof(); query.next()) {
        PendingItem item;
        item.id = query.fieldAsInteger(col(Q::kId));
        item.hasId = query.field(col(Q::kId)).isValid();
        if (query.hasField(QStringLiteral("ROW_KEY")))
            item.rowKey = RowKeyText(query);
        if (query.hasField(QStringLiteral("ROW_VERSION")))
            item.rowVersion = query.field(QStringLiteral("ROW_VERSION")).toLongLong();
        item.mesa = query.fieldAsText(col(Q::kMesaField));
        item.quant = query.fieldAsFloat(col(Q::kQuant));
        item.codigo = query.fieldAsText(col(Q::kCodigo));
        item.nomep = query.fieldAsText(col(Q::kNomep));
        item.texto = query.fieldAsText(col(Q::kTexto));
        item.valor = query.fieldAsFloat(col(Q::kValor));
        item.vend = query.fieldAsInteger(col(Q::kVendField));
        item.vendText = query.fieldAsText(col(Q::kVendField));
        items.append(item);
    }
    return items;
}
