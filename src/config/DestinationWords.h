#pragma once

#include <QString>

// The fixed words of the destination boxes, offered after the installed
// printers.
namespace DestinationWords {
inline const QString kPort = QStringLiteral("Informar Porta");
inline const QString kMonitor = QStringLiteral("Monitor Cozinha");
inline const QString kNone = QStringLiteral("Nao Imprimir");
inline const QString kViewer = QStringLiteral("Visualizar");
} // namespace DestinationWords
