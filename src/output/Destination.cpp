/*
 * Parses a destination box's text into a kind, trimming it only for the monitor, viewer and none
 * words.
 */
#include "output/Destination.h"

#include "text/Formatting.h"

Destination Destination::parse(const QString& boxText, Use use)
{
    using namespace DestinationWords;
    const QString word = TrimText(boxText);
    Kind kind = Kind::Printer;
    // The port word is checked untrimmed, so blanks around it make it a printer name.
    if (word == kMonitor && use == Use::Kitchen)
        kind = Kind::Monitor;
    else if (word == kViewer)
        kind = Kind::Viewer;
    else if (word == kNone)
        kind = Kind::None;
    else if (boxText == kPort && use == Use::Kitchen)
        kind = Kind::Port;
    return Destination { kind, boxText };
}
