#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "output/OutputChannels.h"

struct RelayContext;
struct PendingItem;

// What the sends of the kitchen ticket in the print buffer need to know.
struct RoutedTicket {
    QString tableKey;
    QString waiterName;
    int slot = 0;
    QList<PendingItem> items;
    QList<int> newIds; // the suite ids drawn for the items, in item order
};

// Sends the print buffer's ticket to a destination: "Monitor Cozinha" (trimmed) writes one
// monitor row per item; "Visualizar" shows it; "Nao Imprimir" does nothing;
// exactly "Informar Porta" writes it to portPath; any other text prints on the
// printer of that name. A failure never reaches the caller: the ticket is
// dropped and the operator gets a notice that stays until dismissed.
void RouteKitchenTicket(
    RelayContext& ctx, const QString& destination, const QString& portPath, const RoutedTicket& ticket);
