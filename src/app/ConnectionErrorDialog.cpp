/*
 * Builds the start-up connection error dialog at fixed pixel positions. When a probe is set, it
 * polls the server in the background. A single-shot timer starts probeNow, which runs the probe on
 * its own thread and posts the result back to probeDone on the GUI thread. probeDone either
 * restarts the timer or accepts the dialog. The file-static termination flag outlives the dialog,
 * so the entry point can read the operator's "Abortar" after the dialog has gone.
 */
#include "app/ConnectionErrorDialog.h"

#include "app/AquaLightSlate.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QThread>
#include <QTimer>

namespace {

// Set only by Button1Click and cleared only by clearTerminationRequest. probeDone also reads it to
// stop retrying.
bool s_terminationRequested = false;

// Sizes the label to its text in the current font. Callers that change the font afterwards must
// call adjustSize again, or the label stays at the old size and may clip.
QLabel* label(QWidget* parent, const QString& name, const QString& text, int x, int y)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->move(x, y);
    l->adjustSize();
    return l;
}

QPushButton* button(QWidget* parent, const QString& name, const QString& text, const QRect& geometry)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setGeometry(geometry);
    // Keeps a button from becoming the dialog's default just because it has focus, so Enter does
    // not silently trigger "Abortar" or "Conectar".
    b->setAutoDefault(false);
    return b;
}

} // namespace

TFormErro::TFormErro(const QString& serverNote, QWidget* parent)
    : QDialog(parent)
    , m_serverNote(serverNote)
{
    setObjectName(QStringLiteral("FormErro"));
    setWindowTitle(QStringLiteral(".: Problema da Conexão :."));
    setModal(true);
    setFont(AquaLightSlate::windowFont());
    // The window font: MS Sans Serif 8 points, 11 pixels high.

    Label1 = label(this, QStringLiteral("Label1"), QStringLiteral("Erro ao Conectar com o servidor"), 8, 16);
    // Label3 and Label5 keep the 11-pixel window font; only Label1, Label2 and Label4 get larger
    // Arial sizes.
    Label1->setFont(AquaLightSlate::arial(19));
    Label1->adjustSize();
    Label2 = label(this, QStringLiteral("Label2"), QStringLiteral("IP do servidor : "), 8, 40);
    Label2->setFont(AquaLightSlate::arial(19));
    Label2->adjustSize();
    Label4 = label(this, QStringLiteral("Label4"),
        QStringLiteral("Verificar se o computador esta conectado a rede local "), 8, 64);
    Label4->setFont(AquaLightSlate::arial(13));
    Label4->adjustSize();
    Label3 = label(this, QStringLiteral("Label3"),
        QStringLiteral("Se esse computador for o servidor click em Conectar"), 8, 96);
    Label5 = label(this, QStringLiteral("Label5"),
        QStringLiteral("Se for um terminal aborte e verifique as conexão /hub e tente novamente"), 8, 112);

    Button1 = button(this, QStringLiteral("Button1"), QStringLiteral("Abortar"), QRect(16, 144, 129, 33));
    Button2 = button(this, QStringLiteral("Button2"), QStringLiteral("Conectar"), QRect(224, 144, 129, 33));
    connect(Button1, &QPushButton::clicked, this, &TFormErro::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TFormErro::Button2Click);

    // Hints on setting up the network, placed to the right of the visible area.
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setAutoFillBackground(true);
    // The panel starts at x = 400, past the dialog's width of 376, so it is out of view.
    // FormCreate slides it to x = 0 for the "REDE" note.
    Panel1->setGeometry(400, 0, 369, 193);
    const struct {
        const char* text;
        int pixelSize;
        bool bold;
    } hints[] = {
        { "Para configurar a sua Rede", 13, true },
        { "No menu superior, na tela principal do programa,  ", 11, false },
        { "Acesse o menu Setup", 11, false },
        { "Acesso IP do Servidor", 11, false },
        { "e digite o IP fixo do Servidor", 11, false },
        { "faça isso em todos os computadores da rede,", 11, false },
        { "para colocar o sistema em rede", 11, true },
    };
    // The 13-pixel heading is followed by a 28-pixel step, and each 11-pixel line by a 20-pixel
    // step. The heading sits at y = 16, the next line at 44, then 64 and so on, so the seventh
    // line lands at y = 144, inside the panel's height of 193.
    int y = 16;
    int index = 0;
    for (const auto& hint : hints) {
        QLabel* l
            = label(Panel1, QStringLiteral("PanelLabel%1").arg(++index), QString::fromUtf8(hint.text), 16, y);
        l->setFont(AquaLightSlate::arial(hint.pixelSize, hint.bold));
        l->adjustSize();
        y += hint.pixelSize == 13 ? 28 : 20;
    }

    // Below the buttons: what the retry is doing.
    RetryLabel = label(this, QStringLiteral("RetryLabel"), QString(), 8, 182);
    RetryLabel->hide();

    resize(376, 201);
    // Centred on the screen, as the dialog starts before any other window is up.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(
            QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()));

    // Runs after every widget exists, because it rewrites Label2 and may move Panel1.
    FormCreate();
}

void TFormErro::FormCreate()
{
    Label2->setText(QStringLiteral("IP do servidor : ") + m_serverNote);
    Label2->adjustSize();
    // The note is compared after trimming and must match "REDE" exactly in case. When it does, the
    // hints panel covers the labels, with raise keeping it above them.
    if (m_serverNote.trimmed() == QLatin1String("REDE")) {
        Panel1->move(0, Panel1->y());
        Panel1->raise();
    }
}

// Each call replaces the probe and restarts the countdown. The timer is created only once and is
// single-shot, so a new probe is scheduled only after a failed one returns. The seconds shown
// never drop below 1: an interval of 500 ms displays "1 s".
void TFormErro::retry(Probe probe, int intervalMs)
{
    m_probe = std::move(probe);
    if (!m_retryTimer) {
        m_retryTimer = new QTimer(this);
        m_retryTimer->setSingleShot(true);
        connect(m_retryTimer, &QTimer::timeout, this, &TFormErro::probeNow);
    }
    m_retryTimer->setInterval(intervalMs);
    m_retryTimer->start();
    RetryLabel->setText(QStringLiteral("Tentando de novo a cada %1 s; o programa continua sozinho quando o "
                                       "servidor responder.")
                            .arg(qMax(1, intervalMs / 1000)));
    RetryLabel->adjustSize();
    RetryLabel->show();
}

void TFormErro::probeNow()
{
    // Three guards keep a probe from starting: no probe set, one still running, or the server
    // already found. m_probing is what prevents two threads from probing at once.
    if (!m_probe || m_probing || m_serverAnswered)
        return;
    m_probing = true;
    ++m_attempts;
    // The probe may wait for the network for a while: it runs on a thread
    // of its own and tells the dialog, if still there, when it is done.
    const QPointer<TFormErro> self(this);
    // The lambda holds its own copy of the probe, so the thread never touches the dialog's
    // members. The result goes back through a queued call on qApp, so probeDone runs on the GUI
    // thread. If the dialog has been destroyed, the QPointer is null and the answer is dropped.
    QThread* thread = QThread::create([probe = m_probe, self] {
        const bool answered = probe();
        QMetaObject::invokeMethod(
            qApp,
            [self, answered] {
                if (self)
                    self->probeDone(answered);
            },
            Qt::QueuedConnection);
    });
    // The thread deletes itself once the probe returns; nothing keeps a pointer to it.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

void TFormErro::probeDone(bool answered)
{
    // Cleared before any early return, so a later retry call can probe again.
    m_probing = false;
    // The operator answered first.
    if (!isVisible() || TFormErro::terminationRequested())
        return;
    // m_retryTimer is always set here, since probeDone follows only from probeNow, which the timer
    // starts. Restarting the single-shot timer schedules the next attempt.
    if (!answered) {
        RetryLabel->setText(
            QStringLiteral("Tentativa %1: o servidor ainda não responde; nova tentativa em %2 s.")
                .arg(m_attempts)
                .arg(qMax(1, m_retryTimer->interval() / 1000)));
        RetryLabel->adjustSize();
        m_retryTimer->start();
        return;
    }
    // Set before accept, so serverAnswered reads true once the dialog has closed, and any later
    // probeNow refuses to start.
    m_serverAnswered = true;
    RetryLabel->setText(QStringLiteral("O servidor respondeu."));
    RetryLabel->adjustSize();
    accept();
}

bool TFormErro::terminationRequested()
{
    return s_terminationRequested;
}

void TFormErro::clearTerminationRequest()
{
    s_terminationRequested = false;
}

void TFormErro::Button1Click()
{
    // Stops further attempts. A probe already running still reports back, but probeDone finds the
    // dialog hidden or termination requested and does nothing.
    if (m_retryTimer)
        m_retryTimer->stop();
    s_terminationRequested = true;
    QCoreApplication::quit(); // ends the event loop at once when it already runs
    close();
}

void TFormErro::Button2Click()
{
    // Closing leaves the termination flag untouched, so start-up goes on.
    if (m_retryTimer)
        m_retryTimer->stop();
    close();
}
