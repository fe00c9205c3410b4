#pragma once

#include <QString>

#include "output/OutputChannels.h"
#include "output/PrintDocument.h"

// Sends the conference bill in the print buffer to the bill destination:
// "Visualizar" (trimmed) shows it, "Nao Imprimir" sends nothing, anything
// else, as written, prints on the printer of that name (or the default
// printer) with the control line of the control code first. Errors pass to
// the caller.
void SendConferenceBill(OutputChannels& outputs, const QString& destination, const QString& controlCode,
    const PrintDocument& bill);
