#include "relay/ClosePass.h"

#include "db/Databases.h"
#include "db/Statements.h"
#include "output/PrintDocument.h"
#include "relay/BillSending.h"
#include "relay/Clock.h"
#include "relay/ConferenceBill.h"
#include "relay/LiveSettings.h"
#include "relay/RelayContext.h"

void ClosePass::run()
{
    Query& requests = m_ctx.dbs.MesaPalm;
    requests.setSql(Statements::closeRequests());
    requests.open();
    for (requests.first(); !requests.eof(); requests.next())
        handleRequest();
}

void ClosePass::handleRequest()
{
    Databases& dbs = m_ctx.dbs;
    Query& request = dbs.MesaPalm;

    const int id = request.fieldAsInteger(QStringLiteral("id"));
    const QString mesa = request.fieldAsText(QStringLiteral("Mesa"));
    const QString quant = request.fieldAsText(QStringLiteral("Quant"));
    const BillSettings settings = m_billSettings.forRequest(quant, m_ctx.regional);

    Query& header = dbs.CabMesa;
    header.setSql(Statements::accountHeader(mesa));
    header.open();
    Query& items = dbs.MesaItem;
    items.setSql(Statements::accountItems(mesa));
    items.open();

    BillInput bill;
    bill.mesa = mesa;
    bill.settings = settings;
    bill.establishmentName = m_ctx.establishmentName;
    bill.now = m_ctx.clock.now();

    // Several header rows for one account: the first one returned counts. No
    // header row: empty texts and zero amounts.
    QString waiterCode;
    header.first();
    if (!header.eof()) {
        waiterCode = header.fieldAsText(QStringLiteral("vendedor"));
        bill.header.hora = header.fieldAsText(QStringLiteral("Hora"));
        bill.header.delivery = header.fieldAsFloat(QStringLiteral("Delivery"));
        bill.header.valor = header.fieldAsFloat(QStringLiteral("Valor"));
    }
    for (items.first(); !items.eof(); items.next())
        bill.items.append(BillItem { items.fieldAsText(QStringLiteral("CODIGO")),
            items.fieldAsText(QStringLiteral("Nomep")), items.fieldAsFloat(QStringLiteral("Valor")),
            items.fieldAsFloat(QStringLiteral("Quant")) });

    if (!waiterCode.isEmpty()) {
        Query& waiter = dbs.Atualiza;
        waiter.setSql(Statements::waiterByCode(waiterCode));
        waiter.open();
        waiter.first();
        if (!waiter.eof())
            bill.waiterName = waiter.fieldAsText(QStringLiteral("Nome"));
    }

    // The bill is built in the emptied print buffer, in the size of fonte.INI.
    PrintDocument& buffer = m_ctx.printBuffer;
    buffer.font.pointSize = settings.fontSize;
    buffer.lines = BuildConferenceBill(bill, m_ctx.regional);

    // The header is marked before the bill goes out, so a failing printer
    // does not leave it unmarked.
    header.setSql(Statements::accountStatus(mesa));
    header.execute();

    SendConferenceBill(m_ctx.outputs, m_ctx.settings.destinationText(1), settings.controlCode, buffer);

    dbs.erro.setSql(Statements::deleteRequest(id));
    dbs.erro.execute();
    header.close();
    items.close();
}
