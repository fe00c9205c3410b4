/*
 * Edits the fallback printer settings. The constructor reads them from the file and builds one
 * combo box per slot plus a seconds spin box. shown turns the fields back into settings. save
 * writes those settings and reports any failure in the status label. A read failure does not stop
 * the dialog: the fields show default settings and the error text.
 */
#include "app/FallbackDialog.h"

#include <exception>

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "db/DbError.h"

FallbackDialog::FallbackDialog(FallbackSettingsFile& file, const QStringList& printers, QWidget* parent)
    : QDialog(parent)
    , m_file(file)
{
    setObjectName(QStringLiteral("FallbackDialog"));
    setWindowTitle(QStringLiteral("Impressora reserva"));
    FallbackSettings settings;
    QString readError;
    try {
        settings = m_file.read();
    } catch (const std::exception& e) {
        // The defaults stay in settings, and the reason is shown in m_status.
        readError = ErrorText(e);
    }

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    for (int i = 0; i < FallbackSettings::kSlots; ++i) {
        const int slot = FallbackSettings::kFirstSlot + i;
        auto* box = new QComboBox(this);
        box->setObjectName(QStringLiteral("FallbackPrinter%1").arg(slot));
        // "Nenhuma" is always at index 0; shown relies on that index, not on the text.
        box->addItem(noneText());
        box->addItems(printers);
        const QString current = settings.printer(slot);
        if (!current.isEmpty()) {
            // A printer no longer installed stays shown as it is.
            if (box->findText(current, Qt::MatchFixedString) < 0)
                box->addItem(current);
            box->setCurrentIndex(box->findText(current, Qt::MatchFixedString));
        }
        m_printers[i] = box;
        form->addRow(QStringLiteral("Impressora %1:").arg(slot), box);
    }
    m_seconds = new QSpinBox(this);
    m_seconds->setObjectName(QStringLiteral("FallbackSeconds"));
    m_seconds->setRange(FallbackSettings::kMinSeconds, FallbackSettings::kMaxSeconds);
    m_seconds->setSuffix(QStringLiteral(" s"));
    // The spin box clamps the value to the kMinSeconds–kMaxSeconds range, so a value outside it
    // from the file is shown, and later saved, clamped.
    m_seconds->setValue(settings.seconds);
    form->addRow(QStringLiteral("Sem imprimir após:"), m_seconds);
    layout->addLayout(form);

    m_status = new QLabel(readError, this);
    m_status->setObjectName(QStringLiteral("FallbackStatus"));
    m_status->setWordWrap(true);
    layout->addWidget(m_status);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* save = new QPushButton(QStringLiteral("Gravar reserva"), this);
    save->setObjectName(QStringLiteral("FallbackSave"));
    auto* close = new QPushButton(QStringLiteral("Fechar"), this);
    buttons->addWidget(save);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    connect(save, &QPushButton::clicked, this, [this] {
        if (this->save())
            accept();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

FallbackSettings FallbackDialog::shown() const
{
    FallbackSettings settings;
    settings.seconds = m_seconds->value();
    for (int i = 0; i < FallbackSettings::kSlots; ++i) {
        const QString text = m_printers[i]->currentText();
        // Index 0 stores an empty name. An installed printer that happens to be called "Nenhuma"
        // sits at a later index and is still kept.
        settings.setPrinter(FallbackSettings::kFirstSlot + i, m_printers[i]->currentIndex() == 0 ? QString() : text);
    }
    return settings;
}

bool FallbackDialog::save()
{
    try {
        // On failure the dialog stays open with the reason shown; only a successful write lets the
        // click handler accept.
        m_file.save(shown());
    } catch (const std::exception& e) {
        m_status->setText(QStringLiteral("Não foi possível gravar: %1").arg(ErrorText(e)));
        return false;
    }
    return true;
}
