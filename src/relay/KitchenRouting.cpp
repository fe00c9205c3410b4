/*
 * Sends the ticket in the print buffer to one destination and turns any failure into an operator
 * notice instead of an exception. The local send picks the channel from the destination text.
 * RouteKitchenTicket catches whatever send throws, keeps its message as the reason and passes the
 * ticket's table, waiter, slot and destination to ctx.notices.
 */
#include "relay/KitchenRouting.h"

#include <exception>

#include "text/Formatting.h"
#include "output/PrintDocument.h"
#include "relay/Clock.h"
#include "relay/MonitorFeed.h"
#include "relay/PendingItem.h"
#include "relay/RelayContext.h"
#include "relay/RelayNotices.h"

namespace {

void send(RelayContext& ctx, const QString& destination, const QString& portPath, const RoutedTicket& ticket)
{
    // The first three names are matched after trimming, but "Informar Porta" only as written, so "
    // Informar Porta" reaches the printer branch.
    const QString word = TrimText(destination);
    if (word == QLatin1String("Monitor Cozinha")) {
        // newIds.value(i) gives 0 for any item beyond the drawn ids.
        for (qsizetype i = 0; i < ticket.items.size(); ++i)
            InsertMonitorRow(ctx.dbs, ticket.items.at(i), ticket.tableKey, ticket.newIds.value(i), ctx.clock,
                ctx.regional);
    } else if (word == QLatin1String("Visualizar")) {
        ctx.outputs.showInViewer(ctx.printBuffer.text());
    } else if (word == QLatin1String("Nao Imprimir")) {
        // Nothing is sent.
    } else if (destination == QLatin1String("Informar Porta")) {
        ctx.outputs.printToPort(portPath, ctx.printBuffer.lines);
    } else {
        ctx.outputs.printToPrinter(destination, ctx.printBuffer.font, {}, ctx.printBuffer.lines);
    }
}

} // namespace

void RouteKitchenTicket(
    RelayContext& ctx, const QString& destination, const QString& portPath, const RoutedTicket& ticket)
{
    QString reason;
    try {
        send(ctx, destination, portPath, ticket);
        return;
    } catch (const std::exception& e) {
        reason = QString::fromStdString(e.what());
    } catch (...) {
        reason = QStringLiteral("erro desconhecido");
    }
    // The items are transferred all the same, so a lost ticket must be seen.
    try {
        OutputFailure failure;
        failure.when = ctx.clock.now();
        failure.tableKey = ticket.tableKey;
        failure.waiter = ticket.waiterName;
        failure.slot = ticket.slot;
        failure.destination = destination;
        failure.reason = reason;
        // A notice sink that throws is swallowed too, so nothing reaches the caller.
        ctx.notices.outputFailed(failure);
    } catch (...) {
    }
}
