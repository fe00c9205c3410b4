#include "app/ViewerWindow.h"

#include <QShowEvent>
#include <QTimer>

#include "app/PreviewDialog.h"

TFormVisao::TFormVisao(QWidget* parent)
    : QDialog(parent,
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Visualizador Kavrin"));
    resize(800, 600);
    setWindowState(Qt::WindowMaximized);

    Timer1 = new QTimer(this);
    Timer1->setInterval(50);
    connect(Timer1, &QTimer::timeout, this, &TFormVisao::Timer1Timer);
    Timer1->start();
}

void TFormVisao::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_showHandled)
        return;
    m_showHandled = true;
    // The preview runs its own modal loop; it is started from the event loop
    // rather than from inside the show event.
    QMetaObject::invokeMethod(this, &TFormVisao::FormShow, Qt::QueuedConnection);
}

void TFormVisao::FormShow()
{
    if (!isVisible())
        return;
    Arquivo = ViewerDocument::fromText(m_printBuffer);
    m_layout = ViewerLayout::fromSettingsFolder(Arquivo.lastIndex());

    {
        PreviewDialog preview(Arquivo, m_layout, this);
        preview.exec();
    }
    m_previewClosed = true;
    close();
}

void TFormVisao::Timer1Timer()
{
    // Ticks while the preview is open (or before it opens) must not close the
    // window behind it.
    if (m_previewClosed)
        close();
}

void ShowInViewer(const QString& text)
{
    TFormVisao viewer;
    viewer.setText(text);
    viewer.exec();
}
