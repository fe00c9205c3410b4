#pragma once

#include <QDialog>
#include <QString>

#include "output/ViewerDocument.h"

class QTimer;

// The print viewer: receives a document's text, shows it as a report preview
// (maximized, zoom 100, fixed-pitch text in the size of fonte.INI) from which
// the user prints or saves it, and closes once the preview is closed.
class TFormVisao : public QDialog {
    Q_OBJECT
public:
    explicit TFormVisao(QWidget* parent = nullptr);

    // The document's text (the viewer's print buffer), lines separated by
    // CR LF or LF.
    void setText(const QString& text) { m_printBuffer = text; }
    QString text() const { return m_printBuffer; }

    // The rows and the layout of the last showing.
    const ViewerDocument& document() const { return Arquivo; }
    const ViewerLayout& layout() const { return m_layout; }

    // Ticks every 50 ms from creation; each tick after the preview has closed
    // requests the window to close.
    QTimer* Timer1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Builds the rows from the text, applies the font settings and runs the
    // preview; runs once, just after the window has been shown.
    void FormShow();
    void Timer1Timer();

    QString m_printBuffer;
    ViewerDocument Arquivo;
    ViewerLayout m_layout;
    bool m_showHandled = false;
    bool m_previewClosed = false;
};

// Shows the text in a new viewer, modally, and returns once the user has closed
// it; the viewer is destroyed on return.
void ShowInViewer(const QString& text);
