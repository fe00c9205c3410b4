#pragma once

#include <array>

#include <QDialog>
#include <QStringList>

#include "config/FallbackSettings.h"

class QComboBox;
class QLabel;
class QSpinBox;

// "Impressora reserva": the fallback printer of each kitchen slot (an
// installed printer or "Nenhuma") and the seconds a ticket's print job may
// take before it goes there, saved to Reserva.INI by "Gravar reserva".
class FallbackDialog : public QDialog {
    Q_OBJECT

public:
    FallbackDialog(FallbackSettingsFile& file, const QStringList& printers, QWidget* parent = nullptr);

    // The settings the fields show now.
    FallbackSettings shown() const;
    // Writes the fields to the file; false (and the reason shown) when it
    // cannot be written.
    bool save();

    static QString noneText() { return QStringLiteral("Nenhuma"); }

private:
    FallbackSettingsFile& m_file;
    std::array<QComboBox*, FallbackSettings::kSlots> m_printers {};
    QSpinBox* m_seconds = nullptr;
    QLabel* m_status = nullptr;
};
