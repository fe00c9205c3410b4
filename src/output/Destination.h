#pragma once

#include <QString>

#include "config/DestinationWords.h"

// Where a document goes, parsed once from the text of a destination box.
//
// Kitchen boxes: the text without leading and trailing blanks (characters up
// to 32) equal to "Monitor Cozinha", "Visualizar" or "Nao Imprimir" names
// those destinations; the text exactly "Informar Porta" (blanks count) names
// the slot's port path; any other text, empty included, is the name of a
// printer (the default printer when no installed one has that name). The
// words compare with letter case.
//
// The bill knows only the viewer, nothing and printers: its box never offers
// the monitor or a port, so those words there are printer names.
struct Destination {
    enum class Kind { Printer, Port, Viewer, Monitor, None };
    enum class Use { Kitchen, Bill };

    Kind kind = Kind::None;
    QString text; // the box's text as it was; the printer name for a printer

    static Destination parse(const QString& boxText, Use use = Use::Kitchen);
};
