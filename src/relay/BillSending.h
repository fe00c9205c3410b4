#pragma once

#include <QString>
#include <QStringList>

#include "output/OutputChannels.h"

class OutputChannels;

// Sends a conference bill to the bill destination: "Visualizar" (trimmed)
// shows it, "Nao Imprimir" sends nothing, anything else, as written, prints on
// the printer of that name (or the default printer) with the control line of
// the control code first. Errors pass to the caller.
void SendConferenceBill(OutputChannels& outputs, const QString& destination, const QString& controlCode,
    const PrintFont& font, const QStringList& lines);
