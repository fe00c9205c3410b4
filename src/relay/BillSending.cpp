/*
 * Sends a conference bill by its trimmed destination word: the viewer, nothing, or the printer
 * that destination names, with the control line of the code ahead of the bill lines.
 */
#include "relay/BillSending.h"

#include "text/Formatting.h"
#include "relay/ConferenceBill.h"

void SendConferenceBill(OutputChannels& outputs, const QString& destination, const QString& controlCode,
    const PrintDocument& bill)
{
    const QString word = TrimText(destination);
    if (word == QLatin1String("Visualizar")) {
        outputs.showInViewer(bill.text());
        return;
    }
    if (word == QLatin1String("Nao Imprimir"))
        return;
    QStringList preamble;
    const QString control = BillControlLine(controlCode);
    // An empty control line leaves the preamble empty, so the printer gets only the bill lines.
    if (!control.isEmpty())
        preamble.append(control);
    outputs.printToPrinter(destination, bill.font, preamble, bill.lines);
}
