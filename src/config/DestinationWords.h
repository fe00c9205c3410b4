#pragma once

#include <QString>

// The fixed destination words a destination box offers besides the installed
// printers. A box's text is compared with them exactly, letter case included.
namespace DestinationWords {

inline const QString kPort = QStringLiteral("Informar Porta"); // the slot's port path
inline const QString kMonitor = QStringLiteral("Monitor Cozinha"); // the kitchen monitor table
inline const QString kNone = QStringLiteral("Nao Imprimir"); // nowhere
inline const QString kViewer = QStringLiteral("Visualizar"); // the print viewer

} // namespace DestinationWords
