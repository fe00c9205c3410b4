#include "app/MainWindow.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "app/AppTitle.h"
#include "app/AquaLightSlate.h"
#include "app/ConnectionErrorDialog.h"
#include "app/FallbackDialog.h"
#include "app/HistoryDialog.h"
#include "app/JobNotices.h"
#include "app/ProblemsWindow.h"
#include "app/SlotControls.h"
#include "app/StuckRowsDialog.h"
#include "config/DestinationWords.h"
#include "config/EstablishmentName.h"
#include "config/PrinterSettings.h"
#include "config/SupportLog.h"
#include "config/WholeNumber.h"
#include "db/DatabaseStartup.h"
#include "db/Databases.h"
#include "db/DbError.h"
#include "db/OperatorErrorText.h"
#include "db/Startup.h"
#include "db/Switches.h"
#include "relay/ItemText.h"
#include "relay/JournalStatistics.h"
#include "relay/RelayCycle.h"
#include "relay/RelayStateLines.h"
#include "relay/StatePanelTexts.h"
#include "relay/Reprinter.h"
#include "text/Formatting.h"
#include "ui_MainWindow.h"

namespace {

constexpr int kTopBarHeight = 49;
constexpr int kBottomBarHeight = 10;
// The client area in the normal (not maximised) state.
constexpr QSize kNormalSize(595, 457);
constexpr int kReportInterval = 5000;
constexpr int kJobPollInterval = 2000;
constexpr int kPrinterPollInterval = 5000;

const QColor kAlarm(0xb0, 0x00, 0x00);
const QColor kFine(0x00, 0x64, 0x00);
const QColor kPause(0xa0, 0x50, 0x00);

// A label's text cut with an ellipsis to the label's width, the whole text in
// its tool tip; line breaks of a server message read as blanks.
void setFitted(QLabel* label, const QString& text)
{
    QString flat = text;
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString fitted = label->fontMetrics().elidedText(flat, Qt::ElideRight, label->width() - 2);
    label->setText(fitted);
    label->setToolTip(fitted == flat ? QString() : text);
}

void setColour(QLabel* label, const QColor& colour)
{
    label->setStyleSheet(colour.isValid() ? QStringLiteral("color: %1;").arg(colour.name()) : QString());
}

void note(const QString& kind, const QString& text)
{
    SupportLog::note(kind, text);
}

QString problemText(const RelayProblem& p)
{
    QString text = QStringLiteral("%1 mesa %2 garçom %3").arg(p.what, p.tableKey, p.waiter);
    if (p.slot >= 0)
        text += QStringLiteral(" imp %1").arg(p.slot);
    if (!p.items.isEmpty())
        text += QStringLiteral(" itens: ") + p.items.join(QStringLiteral("; "));
    return text;
}

WatchedJob watchedJobOf(const SentJob& job)
{
    WatchedJob watched;
    watched.title = job.title;
    watched.queue = job.queue;
    watched.jobId = job.jobId;
    watched.printerAsked = job.printerAsked;
    watched.defaultPrinter = job.defaultPrinter;
    watched.tableKey = job.tableKey;
    watched.waiter = job.waiter;
    watched.slot = job.slot;
    watched.items = job.items;
    watched.sent = job.sent;
    return watched;
}

QString problemKey(const RelayProblem& p)
{
    return QStringLiteral("%1|%2|%3|%4")
        .arg(p.entryId)
        .arg(p.what, p.tableKey, p.since.toString(Qt::ISODateWithMs));
}

} // namespace

TFormPalms::TFormPalms(QWidget* parent)
    : QMainWindow(parent)
    , m_ui(std::make_unique<Ui::TFormPalms>())
    , m_board(&note)
{
    m_boxPrinters.resize(PrinterSettings::kDestinationBoxes);
    m_ui->setupUi(this);
    // A control the printer slots' table names and the form lacks is left
    // out wherever it would be used: the window still opens, and the log
    // names it.
    m_slotControls = std::make_unique<SlotControls>(*this);
    for (const QString& missing : m_slotControls->missing()) {
        qWarning("TFormPalms: the form has no control %s", qPrintable(missing));
        note(LogKind::kError, QStringLiteral("controle ausente da janela: ") + missing);
    }
    applyDesignedLook();
    createTimers();

    m_ui->ClientArea->installEventFilter(this);
    for (int box = 1; box <= PrinterSettings::kDestinationBoxes; ++box) {
        QComboBox* combo = destinationBox(box);
        if (!combo)
            continue;
        // Typed text stays as typed: no completion, no case-blind matching on
        // Enter (nor is anything added to the list, as the design says).
        combo->setCompleter(nullptr);
        combo->installEventFilter(this);
    }

    // The item ids are the radio groups' indexes. A click on the item already
    // selected changes nothing and writes nothing.
    m_radio1 = new QButtonGroup(m_ui->RadioGroup1);
    m_radio1->addButton(m_ui->RadioGroup1Item0, 0);
    m_radio1->addButton(m_ui->RadioGroup1Item1, 1);
    m_radio2 = new QButtonGroup(m_ui->RadioGroup2);
    m_radio2->addButton(m_ui->RadioGroup2Item0, 0);
    m_radio2->addButton(m_ui->RadioGroup2Item1, 1);
    connect(m_radio1, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            RadioGroup1Click();
    });
    connect(m_radio2, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            RadioGroup2Click();
    });

    connect(m_ui->BitBtn1, &QPushButton::clicked, this, &TFormPalms::BitBtn1Click);
    connect(m_ui->Button3, &QPushButton::clicked, this, &TFormPalms::Button3Click);
    connect(m_ui->HistoryButton, &QPushButton::clicked, this, &TFormPalms::showHistory);
    connect(m_ui->ProblemsButton, &QPushButton::clicked, this, &TFormPalms::showProblems);
    connect(m_ui->NoticesButton, &QPushButton::clicked, this, &TFormPalms::showNotices);
    connect(m_ui->StuckRowsButton, &QPushButton::clicked, this, &TFormPalms::showStuckRows);
    connect(m_ui->FallbackButton, &QPushButton::clicked, this, &TFormPalms::showFallbacks);
    // The port panel opens over the middle of the window, the state panel
    // included.
    m_ui->Panel1->raise();

    // The normal size is the design size, centred on the desktop. The window
    // may still be maximised, which is how the network address boxes on its
    // right come into view.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(
            QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()));
    layoutBars();
    updateStatePanel();
}

TFormPalms::~TFormPalms() = default;

void TFormPalms::start(Databases& dbs)
{
    m_started = true;
    m_dbs = &dbs;
    m_queueReport = std::make_unique<QueueReport>(dbs, dbs.Logon.regional());
    m_journalStatistics = std::make_unique<JournalStatistics>(dbs.LogonP);
    m_switches = std::make_unique<Switches>(dbs);
    // Settings files refused at start-up (not a regular file, too large) are
    // told in "Avisos" like those the relay refuses.
    const auto refused = [this](const QString& message) { settingsProblem(message); };
    m_establishmentName = ReadEstablishmentName(refused);
    DatabaseStartup startup(
        dbs, [this](const QString& address) { return showConnectionError(address); }, refused);
    FormCreate(startup);
    // The notices of the day that were not dismissed before a restart.
    if (const SupportLog* log = SupportLog::installed()) {
        m_board.restore(log->records(QDate::currentDate()));
        rebuildNotices();
    }
    // Armed only now, so the relay never starts inside the connection error
    // dialog's modal loop while start-up is still under way.
    Timer3->start();
    m_reportTimer->start();
    m_printerTimer->start();
}

// ---------------------------------------------------------------------------
// Controls

void TFormPalms::applyDesignedLook()
{
    // The designed fonts are chosen here, where the installed families are
    // known: each falls back to a look-alike on machines without it.
    setFont(AquaLightSlate::windowFont());
    m_ui->TitleLabel->setFont(AquaLightSlate::arial(24, true));
    for (QLabel* line : { m_ui->BannerLabel1, m_ui->BannerLabel2, m_ui->BannerLabel3 })
        line->setFont(AquaLightSlate::bookman(19, true));
    m_ui->PortsTitle->setFont(AquaLightSlate::arial(13, true));
    QFont bold = font();
    bold.setBold(true);
    m_ui->StateTitle->setFont(bold);
    m_ui->RelayStateLabel->setFont(bold);
    // The address boxes' style sheet paints their whole background, rounded
    // border included, not only the frame.
    for (int box = 1; box <= PrinterSettings::kDestinationBoxes; ++box)
        if (QGroupBox* group = addressBox(box))
            group->setAttribute(Qt::WA_StyledBackground);
    m_ui->BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
}

void TFormPalms::createTimers()
{
    auto makeTimer = [this](const char* name, int interval, void (TFormPalms::*handler)()) {
        auto* timer = new QTimer(this);
        timer->setObjectName(QLatin1String(name));
        timer->setInterval(interval);
        connect(timer, &QTimer::timeout, this, handler);
        return timer;
    };
    Timer1 = makeTimer("Timer1", 400, &TFormPalms::Timer1Timer);
    Timer2 = makeTimer("Timer2", 2000, &TFormPalms::Timer2Timer);
    Timer3 = makeTimer("Timer3", 2000, &TFormPalms::Timer3Timer);
    Timer3->setSingleShot(true);
    m_reportTimer = makeTimer("ReportTimer", kReportInterval, &TFormPalms::refreshQueueFigures);
    m_jobTimer = makeTimer("JobTimer", kJobPollInterval, &TFormPalms::pollJobs);
    m_printerTimer = makeTimer("PrinterTimer", kPrinterPollInterval, &TFormPalms::refreshPrinters);
    m_sizeGuard = makeTimer("SizeGuard", 150, &TFormPalms::keepNormalSize);
    m_sizeGuard->setSingleShot(true);
}

QComboBox* TFormPalms::destinationBox(int box) const
{
    return m_slotControls->destinationBox(box);
}

QStringList TFormPalms::missingSlotControls() const
{
    return m_slotControls->missing();
}

QGroupBox* TFormPalms::addressBox(int box) const
{
    return m_slotControls->addressBox(box);
}

QLineEdit* TFormPalms::addressField(int printer) const
{
    return m_slotControls->addressField(printer + 1);
}

QLineEdit* TFormPalms::portField(int slot) const
{
    return m_slotControls->portField(slot);
}

QButtonGroup* TFormPalms::radioButtons(int group) const
{
    return group == 1 ? m_radio1 : m_radio2;
}

// The bars span the whole width, however wide the window is.
void TFormPalms::layoutBars()
{
    const int width = m_ui->ClientArea->width();
    const int height = m_ui->ClientArea->height();
    m_ui->TopBar->setGeometry(0, 0, width, kTopBarHeight);
    m_ui->BottomBar->setGeometry(0, height - kBottomBarHeight, width, kBottomBarHeight);
}

// The window keeps its designed size: dragging its border does not change
// it for long. Maximised it fills the screen, which is how the network
// address boxes at its right come into view.
void TFormPalms::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // Checked a moment later: a window manager may tell the new size before
    // the new state.
    m_sizeGuard->start();
}

void TFormPalms::keepNormalSize()
{
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
        return;
    if (size() != kNormalSize)
        resize(kNormalSize);
}

bool TFormPalms::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_ui->ClientArea && event->type() == QEvent::Resize) {
        layoutBars();
        return false;
    }
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        for (int box = 1; box <= PrinterSettings::kDestinationBoxes; ++box) {
            if (watched != destinationBox(box))
                continue;
            // Opening the drop-down list is not leaving the box, nor is
            // switching to another window: the box is still the window's
            // focused control when the window comes back. The first focus of
            // the window, which comes with its activation, does enter the box.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::PopupFocusReason)
                break;
            if (event->type() == QEvent::FocusIn) {
                if (m_enteredBox != box) {
                    m_enteredBox = box;
                    ComboBoxEnter(box);
                }
            } else if (reason != Qt::ActiveWindowFocusReason && m_enteredBox == box) {
                m_enteredBox = 0;
                ComboBoxExit(box);
            }
            break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Start-up

void TFormPalms::FormCreate(DatabaseStartup& startup)
{
    try {
        startup.openSuiteDatabase();
        noteSuiteDatabase(startup.address());
        for (int slot = 0; slot < PrinterSettings::kPortPaths; ++slot)
            if (QLineEdit* field = portField(slot))
                field->clear();
        startup.createSwitchTables();
        AppTitle::set(QStringLiteral("Interface Zelbor Tablet"));
        fillDestinationLists();
        loadPrinterSettings();
    } catch (const std::exception& error) {
        note(LogKind::kError, QStringLiteral("abertura: ") + errorText(error));
        showError(OperatorErrorText(errorText(error)));
    }
}

// The dialog keeps trying the server: an unattended start goes on by itself
// when it answers.
bool TFormPalms::showConnectionError(const QString& address)
{
    note(LogKind::kDatabase,
        QStringLiteral("o servidor %1 não respondeu: %2").arg(address, Startup::SuiteDatabaseName(address)));
    TFormErro dialog(address);
    dialog.retry([address] { return Startup::SuiteDatabaseAnswers(address); });
    dialog.exec();
    if (dialog.serverAnswered())
        note(LogKind::kDatabase,
            QStringLiteral("o servidor %1 respondeu após %2 tentativas").arg(address).arg(dialog.attempts()));
    return dialog.serverAnswered();
}

void TFormPalms::noteSuiteDatabase(const QString& address)
{
    m_suiteAddress = address;
    m_suiteFallback
        = !TrimText(address).isEmpty() && m_dbs->Logon.database() != Startup::SuiteDatabaseName(address);
    note(LogKind::kDatabase,
        QStringLiteral("banco Zelbor em uso: %1%2%3")
            .arg(m_dbs->Logon.database(),
                m_suiteFallback ? QStringLiteral(" (o local, o servidor não respondeu)") : QString(),
                m_dbs->Logon.isOpen() ? QString() : QStringLiteral(" (ainda não aberto)")));
    note(LogKind::kDatabase, QStringLiteral("banco da interface: %1").arg(m_dbs->LogonP.attachString()));
    updateStatePanel();
}

QString TFormPalms::suiteDatabaseText() const
{
    if (!m_dbs)
        return QString();
    if (m_suiteFallback)
        return QStringLiteral("Banco Zelbor: LOCAL (servidor %1 não respondeu)")
            .arg(TrimText(m_suiteAddress));
    if (!TrimText(m_suiteAddress).isEmpty())
        return QStringLiteral("Banco Zelbor: servidor %1").arg(TrimText(m_suiteAddress));
    return QStringLiteral("Banco Zelbor: local");
}

void TFormPalms::fillDestinationLists()
{
    m_printerList.refresh();
    const QStringList printers = m_printerList.names();
    for (int box = 1; box <= PrinterSettings::kDestinationBoxes; ++box) {
        QComboBox* combo = destinationBox(box);
        if (!combo)
            continue;
        combo->addItems(printers);
        m_boxPrinters[box - 1] = printers;
        combo->addItem(DestinationWords::kPort);
        if (box != PrinterSettings::kBillBox) // the bill never goes to the kitchen monitor
            combo->addItem(DestinationWords::kMonitor);
        combo->addItem(DestinationWords::kNone);
        combo->addItem(DestinationWords::kViewer);
        combo->setCurrentIndex(-1);
        combo->setEditText(QString());
    }
}

void TFormPalms::refreshPrinters()
{
    // Before the lists were filled (a start that stopped early) there is
    // nothing to follow.
    if (!m_settingsLoaded)
        return;
    if (m_printerList.refresh())
        note(LogKind::kPrinters,
            QStringLiteral("filas de impressão: ") + m_printerList.names().join(QStringLiteral(", ")));
    const QStringList& printers = m_printerList.names();
    for (int box = 1; box <= PrinterSettings::kDestinationBoxes; ++box) {
        QComboBox* combo = destinationBox(box);
        // Not under the operator's open list: the next refresh does it.
        if (combo && m_boxPrinters[box - 1] != printers && !combo->view()->isVisible())
            setPrinterEntries(box, printers);
    }
    if (m_historyDialog)
        m_historyDialog->setPrinters(printers);
}

// Replaces the printer entries at the head of a box's list. The box's text is
// a live setting: it stays as it is, wherever the cursor was.
void TFormPalms::setPrinterEntries(int box, const QStringList& printers)
{
    QComboBox* combo = destinationBox(box);
    QLineEdit* edit = combo->lineEdit();
    const QString text = combo->currentText();
    const int cursor = edit ? edit->cursorPosition() : 0;
    const QSignalBlocker blocker(combo);
    for (qsizetype i = 0; i < m_boxPrinters[box - 1].size(); ++i)
        combo->removeItem(0);
    combo->insertItems(0, printers);
    m_boxPrinters[box - 1] = printers;
    combo->setCurrentIndex(-1);
    combo->setEditText(text);
    if (edit)
        edit->setCursorPosition(cursor);
}

// The starting feed and font size, then the file's settings when it exists.
void TFormPalms::loadPrinterSettings()
{
    m_ui->Edit22->setText(QString::number(PrinterSettings::kDefaultFeedLines));
    m_ui->Edit28->setText(QString::number(PrinterSettings::kDefaultFontSize));
    if (const std::optional<PrinterSettings> settings
        = m_printerSettings.load([this](const QString& message) { settingsProblem(message); }))
        showPrinterSettings(*settings);
    m_settingsLoaded = true;
}

void TFormPalms::showPrinterSettings(const PrinterSettings& settings)
{
    for (int box = 1; box <= PrinterSettings::kDestinationBoxes; ++box)
        if (QComboBox* combo = destinationBox(box))
            combo->setEditText(settings.destination(box));
    // A feed count that is no whole number leaves the field as it is.
    if (settings.feedLineCount())
        m_ui->Edit22->setText(settings.feedLines);
    m_ui->CheckBox1->setChecked(settings.groupItems);
    for (int printer = 0; printer < PrinterSettings::kPrinterAddresses; ++printer)
        if (QLineEdit* field = addressField(printer))
            field->setText(TrimText(settings.printerAddresses[printer]));
    m_ui->Edit28->setText(TrimText(settings.kitchenFontSize));
    for (int slot = 0; slot < PrinterSettings::kPortPaths; ++slot)
        if (QLineEdit* field = portField(slot))
            field->setText(TrimText(settings.portPaths[slot]));
}

// The fields as they stand, blanks included. A value whose control the form
// lacks keeps the line last read, so saving does not blank it.
PrinterSettings TFormPalms::printerSettingsOfFields() const
{
    PrinterSettings settings = PrinterSettings::fromLines(m_printerSettings.lines());
    for (int box = 1; box <= PrinterSettings::kDestinationBoxes; ++box)
        if (const QComboBox* combo = destinationBox(box))
            settings.destination(box) = combo->currentText();
    settings.feedLines = m_ui->Edit22->text();
    settings.groupItems = m_ui->CheckBox1->isChecked();
    for (int printer = 0; printer < PrinterSettings::kPrinterAddresses; ++printer)
        if (const QLineEdit* field = addressField(printer))
            settings.printerAddresses[printer] = field->text();
    settings.kitchenFontSize = m_ui->Edit28->text();
    for (int slot = 0; slot < PrinterSettings::kPortPaths; ++slot)
        if (const QLineEdit* field = portField(slot))
            settings.portPaths[slot] = field->text();
    return settings;
}

void TFormPalms::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Restoring a minimised window is no new show.
    if (!event->spontaneous())
        FormShow();
}

// ---------------------------------------------------------------------------
// Switches: item 0 of a radio group is "on", item 1 "off".

void TFormPalms::FormShow()
{
    if (!m_switches)
        return;
    try {
        setRadioIndex(1, m_switches->isOn(Switches::Switch::WaitersCloseAccounts) ? 0 : 1);
        setRadioIndex(2, m_switches->isOn(Switches::Switch::Promotion) ? 0 : 1);
    } catch (const std::exception& error) {
        showError(errorText(error));
    }
}

int TFormPalms::radioIndex(const QGroupBox* group) const
{
    if (group == m_ui->RadioGroup1)
        return m_radio1->checkedId();
    if (group == m_ui->RadioGroup2)
        return m_radio2->checkedId();
    return -1;
}

void TFormPalms::setRadioIndex(int group, int index)
{
    QButtonGroup* buttons = radioButtons(group);
    if (buttons->checkedId() == index)
        return;
    {
        const QSignalBlocker blocker(buttons);
        buttons->button(index)->setChecked(true);
    }
    writeSwitch(group);
}

void TFormPalms::writeSwitch(int group)
{
    if (!m_switches)
        return;
    const Switches::Switch which
        = group == 1 ? Switches::Switch::WaitersCloseAccounts : Switches::Switch::Promotion;
    m_switches->set(which, radioButtons(group)->checkedId() != 1);
}

void TFormPalms::RadioGroup1Click()
{
    try {
        writeSwitch(1);
    } catch (const std::exception& error) {
        showError(errorText(error));
    }
}

void TFormPalms::RadioGroup2Click()
{
    try {
        writeSwitch(2);
    } catch (const std::exception& error) {
        showError(errorText(error));
    }
}

// ---------------------------------------------------------------------------
// Destination boxes, port panel and network address boxes

void TFormPalms::ComboBoxEnter(int)
{
    if (!Timer1->isActive())
        Timer1->start();
}

void TFormPalms::ComboBoxExit(int box)
{
    if (const QComboBox* combo = destinationBox(box);
        combo && combo->currentText() == DestinationWords::kPort)
        m_ui->Panel1->show();
}

void TFormPalms::Timer1Timer()
{
    for (int box = 1; box <= PrinterSettings::kDestinationBoxes; ++box)
        if (QGroupBox* group = addressBox(box))
            if (const QComboBox* combo = destinationBox(box))
                group->setVisible(combo->currentText().startsWith(QLatin1String("PS")));
}

// ---------------------------------------------------------------------------
// Saving and closing

void TFormPalms::Button3Click()
{
    // After a start that stopped before the settings file was read, the
    // fields hold their design texts ("Edit22", ...): saving them would
    // replace the operator's settings file with them.
    if (m_started && !m_settingsLoaded) {
        QMessageBox refused(QMessageBox::Warning, AppTitle::get(),
            QStringLiteral("As configurações não foram gravadas.\n\n"
                           "Na abertura do programa houve um erro, e os campos desta janela não foram "
                           "carregados do arquivo ImpPalm.INI. Gravar agora substituiria as configurações "
                           "das impressoras por textos de exemplo.\n\n"
                           "Feche o programa, corrija o erro mostrado na abertura e abra-o de novo."),
            QMessageBox::Ok);
        refused.setObjectName(QStringLiteral("SaveRefused"));
        refused.exec();
        return;
    }
    m_ui->Panel1->hide();
    for (int box = 1; box <= PrinterSettings::kDestinationBoxes; ++box)
        if (QGroupBox* group = addressBox(box))
            group->hide();
    Timer1->stop();

    if (!ReadWholeNumber(m_ui->Edit22->text()))
        m_ui->Edit22->setText(QString::number(PrinterSettings::kDefaultFeedLines));

    try {
        m_printerSettings.save(printerSettingsOfFields());
    } catch (const std::exception& error) {
        showError(errorText(error));
        return;
    }

    // Centred on the screen: no parent.
    QMessageBox saved(QMessageBox::NoIcon, AppTitle::get(),
        QStringLiteral("   Configuração Gravada ....     "), QMessageBox::Ok);
    saved.setObjectName(QStringLiteral("SavedMessage"));
    saved.exec();
}

void TFormPalms::BitBtn1Click()
{
    close();
}

// ---------------------------------------------------------------------------
// Relay

void TFormPalms::Timer3Timer()
{
    Timer3->stop();
    Timer2->start();
}

void TFormPalms::Timer2Timer()
{
    // Off while the cycle runs, so cycles never overlap; the next one starts
    // two seconds after this one ended.
    Timer2->stop();
    m_cycleRunning = true;
    m_cycleFailedNow = false;
    QElapsedTimer took;
    took.start();
    try {
        runRelayCycle();
    } catch (const std::exception& error) {
        // The error is shown, but relaying goes on: on an unattended server PC
        // orders would otherwise pile up unseen. A dropped connection is
        // attached again by the next cycle's first statement.
        cycleFailed(errorText(error));
    } catch (...) {
        cycleFailed(QStringLiteral("Erro desconhecido no ciclo de impressão."));
    }
    m_cycleRunning = false;
    m_status.cycleEnded(QDateTime::currentDateTime(), took.elapsed());
    if (!m_cycleFailedNow)
        cycleSucceeded();
    updateStatePanel();
    Timer2->start();
}

void TFormPalms::runRelayCycle()
{
    if (m_relayCycle)
        m_relayCycle();
}

QString TFormPalms::destinationText(int box) const
{
    const QComboBox* combo = destinationBox(box);
    return combo ? combo->currentText() : QString();
}

QString TFormPalms::feedLinesText() const
{
    return m_ui->Edit22->text();
}

QString TFormPalms::portPath(int slot) const
{
    const QLineEdit* field = portField(slot);
    return field ? field->text() : QString();
}

// ---------------------------------------------------------------------------
// Notices

void TFormPalms::ensureNoticeWindow()
{
    if (m_noticeWindow)
        return;
    m_noticeWindow = new QWidget(this, Qt::Tool);
    m_noticeWindow->setObjectName(QStringLiteral("NoticeWindow"));
    m_noticeWindow->setWindowTitle(QStringLiteral("Avisos"));
    auto* layout = new QVBoxLayout(m_noticeWindow);
    m_noticeList = new QListWidget(m_noticeWindow);
    m_noticeList->setObjectName(QStringLiteral("NoticeList"));
    m_noticeList->setWordWrap(true);
    layout->addWidget(m_noticeList);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* dismiss = new QPushButton(QStringLiteral("Dispensar"), m_noticeWindow);
    dismiss->setObjectName(QStringLiteral("NoticeDismiss"));
    dismiss->setToolTip(QStringLiteral("Limpa a lista; o que ainda estiver falhando volta a aparecer."));
    buttons->addWidget(dismiss);
    auto* close = new QPushButton(QStringLiteral("Fechar"), m_noticeWindow);
    close->setObjectName(QStringLiteral("NoticeClose"));
    close->setToolTip(QStringLiteral("Esconde a janela; os avisos continuam na lista."));
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(dismiss, &QPushButton::clicked, this, &TFormPalms::dismissNotices);
    connect(close, &QPushButton::clicked, m_noticeWindow, &QWidget::hide);
    m_noticeWindow->resize(640, 300);
}

void TFormPalms::showNotices()
{
    ensureNoticeWindow();
    rebuildNotices();
    if (!m_noticeWindow->isVisible()) {
        const QRect frame = geometry();
        m_noticeWindow->move(frame.left() + 20, frame.bottom() - m_noticeWindow->height() - 20);
        m_noticeWindow->show();
    }
    m_noticeWindow->raise();
}

// Each kind of notice under its heading; the headings cannot be selected.
void TFormPalms::rebuildNotices()
{
    if (!m_noticeList)
        return;
    m_noticeList->clear();
    const QList<NoticeBoard::Group> groups = m_board.groups();
    for (const NoticeBoard::Group& group : groups) {
        auto* heading = new QListWidgetItem(group.heading, m_noticeList);
        QFont bold = m_noticeList->font();
        bold.setBold(true);
        heading->setFont(bold);
        heading->setFlags(Qt::NoItemFlags);
        heading->setForeground(m_noticeList->palette().color(QPalette::WindowText));
        for (const QString& line : group.lines)
            m_noticeList->addItem(line);
    }
    if (groups.isEmpty()) {
        auto* none = new QListWidgetItem(QStringLiteral("Nenhum aviso."), m_noticeList);
        none->setFlags(Qt::NoItemFlags);
    }
    m_noticeList->scrollToBottom();
}

void TFormPalms::outputFailed(const OutputFailure& failure)
{
    // A repeat counts on its line and does not bring the window up again.
    if (m_board.outputFailed(failure)) {
        showNotices();
        alertNewFailure();
    } else {
        rebuildNotices();
    }
    updateStatePanel();
}

void TFormPalms::settingsProblem(const QString& message)
{
    if (m_board.settingsProblem(message, QDateTime::currentDateTime()))
        showNotices();
    else
        rebuildNotices();
    updateStatePanel();
}

QStringList TFormPalms::noticeLines() const
{
    return m_board.lines();
}

bool TFormPalms::noticesShown() const
{
    return m_noticeWindow && m_noticeWindow->isVisible();
}

void TFormPalms::dismissNotices()
{
    m_board.dismissAll();
    rebuildNotices();
    if (m_noticeWindow)
        m_noticeWindow->hide();
    updateStatePanel();
}

void TFormPalms::alertNewFailure()
{
    // Failures told together (a failed output and its problem, in one
    // cycle) sound once.
    const QDateTime now = QDateTime::currentDateTime();
    if (m_lastAlert.isValid() && m_lastAlert.msecsTo(now) < 3000)
        return;
    m_lastAlert = now;
    ++m_alertCount;
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    QApplication::beep();
}

void TFormPalms::viewerHolding(bool open)
{
    m_viewerSince = open ? QDateTime::currentDateTime() : QDateTime();
    updateStatePanel();
}

// ---------------------------------------------------------------------------
// Print jobs

void TFormPalms::setJobFollowing(JobFollowing following)
{
    m_jobFollowing = std::move(following);
    if (m_jobFollowing.poll)
        m_jobTimer->start();
    else
        m_jobTimer->stop();
}

void TFormPalms::jobSent(const SentJob& job)
{
    if (m_jobFollowing.watch)
        m_jobFollowing.watch(watchedJobOf(job));
}

void TFormPalms::pollJobs()
{
    if (!m_jobFollowing.poll)
        return;
    QList<JobProblem> problems;
    try {
        problems = m_jobFollowing.poll(QDateTime::currentDateTime());
    } catch (const std::exception&) {
        // The print system did not answer: the jobs are asked about again
        // at the next poll.
        return;
    }
    if (m_board.setJobs(JobNoticesOf(problems))) {
        showNotices();
        alertNewFailure();
    } else if (m_board.jobsChanged()) {
        rebuildNotices();
    }
    updateStatePanel();
}

// The operator reads the error in Portuguese; the server's own text goes to
// the log (at the stop and whenever it changes) and to the tool tip.
void TFormPalms::cycleFailed(const QString& message)
{
    m_cycleFailedNow = true;
    const QString shownBefore = m_status.lastError();
    if (m_status.cycleFailed(message, OperatorErrorText(message), QDateTime::currentDateTime()))
        note(LogKind::kCycle, QStringLiteral("falhou: ") + message);
    updateStatePanel();
    // One box at a time: the same error again leaves it as it is, another
    // error takes its place.
    if (m_cycleErrorBox && m_cycleErrorBox->isVisible() && message == shownBefore)
        return;
    if (!m_cycleErrorBox) {
        m_cycleErrorBox
            = new QMessageBox(QMessageBox::Critical, AppTitle::get(), QString(), QMessageBox::Ok, this);
        m_cycleErrorBox->setObjectName(QStringLiteral("CycleErrorBox"));
        m_cycleErrorBox->setWindowModality(Qt::NonModal);
        m_cycleErrorBox->setModal(false);
    }
    m_cycleErrorBox->setWindowTitle(AppTitle::get());
    m_cycleErrorBox->setText(
        QStringLiteral("%1\n\n%2\n\nO envio tenta de novo a cada 2 segundos.")
            .arg(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")), m_status.stopReason()));
    m_cycleErrorBox->setDetailedText(message);
    m_cycleErrorBox->show();
    m_cycleErrorBox->raise();
}

void TFormPalms::cycleSucceeded()
{
    if (const QString recovered = m_status.cycleSucceeded(QDateTime::currentDateTime()); !recovered.isEmpty())
        note(LogKind::kCycle, recovered);
    // The error shown is over.
    if (m_cycleErrorBox && m_cycleErrorBox->isVisible())
        m_cycleErrorBox->hide();
    updateStatePanel();
}

void TFormPalms::relayLeaseChanged(const QString& refusal)
{
    m_status.leaseChanged(refusal, QDateTime::currentDateTime());
    updateStatePanel();
}

// ---------------------------------------------------------------------------
// State panel

void TFormPalms::setRelay(RelayCycle* relay, OutputChannels* outputs)
{
    m_relay = relay;
    m_outputs = outputs;
}

void TFormPalms::refreshQueueFigures()
{
    // The relay's viewer or a dialog of a cycle lets timers tick inside the
    // cycle; the figures wait for it to end, the relay's lease is kept.
    if (m_cycleRunning && m_relay)
        m_relay->keepLease();
    // While the viewer holds a cycle, the cycle waits for the operator with
    // no statement under way: the queue is read all the same, so that the
    // panel shows what waits.
    const bool held = m_cycleRunning && m_viewerSince.isValid();
    if ((m_cycleRunning && !held) || !m_queueReport)
        return;
    try {
        m_queueFigures = m_queueReport->read();
        m_queueRead = true;
        m_queueError.clear();
    } catch (const std::exception& error) {
        m_queueError = errorText(error);
    }
    const QDateTime now = QDateTime::currentDateTime();
    try {
        if (!held)
            m_journalStatistics->pruneDaily(now);
        m_relayedToday = m_journalStatistics->itemsRelayedOn(now.date());
    } catch (const std::exception&) {
        m_relayedToday = -1;
    }
    if (m_stuckRowsDialog)
        m_stuckRowsDialog->setRows(m_queueFigures.stuck);
    updateStatePanel();
}

void TFormPalms::updateStatePanel()
{
    StatePanelFacts facts;
    facts.cycleRunning = m_cycleRunning;
    facts.viewerSince = m_viewerSince;
    facts.queueRead = m_queueRead;
    facts.queueError = m_queueError;
    facts.queue = m_queueFigures;
    facts.relayedToday = m_relayedToday;
    facts.problems = static_cast<int>(m_problems.size());
    facts.hiddenProblems = m_relay ? m_relay->hiddenProblemCount() : 0;
    facts.notices = static_cast<int>(m_board.lines().size());
    for (const NoticeBoard::Group& group : m_board.groups())
        if (group.section == NoticeBoard::Section::Jobs)
            facts.unprintedJobs += static_cast<int>(group.lines.size());
    facts.failure = newestFailureText();
    const StatePanelTexts texts = StatePanelTextsOf(m_status, facts);

    setFitted(m_ui->RelayStateLabel, texts.state.state);
    if (m_status.stopped() && m_status.stopDetail() != m_status.stopReason())
        m_ui->RelayStateLabel->setToolTip(QStringLiteral("Envio parado: %1\n\nTexto do erro: %2")
                                              .arg(m_status.stopReason(), m_status.stopDetail()));
    switch (texts.state.tone) {
    case RelayStateLines::Tone::Fine:
        setColour(m_ui->RelayStateLabel, kFine);
        break;
    case RelayStateLines::Tone::Pause:
        setColour(m_ui->RelayStateLabel, kPause);
        break;
    case RelayStateLines::Tone::Alarm:
        setColour(m_ui->RelayStateLabel, kAlarm);
        break;
    case RelayStateLines::Tone::Neutral:
        setColour(m_ui->RelayStateLabel, QColor());
        break;
    }
    if (texts.state.since.isEmpty())
        m_ui->RelayStateSince->clear();
    else
        setFitted(m_ui->RelayStateSince, texts.state.since);
    setColour(m_ui->RelayStateSince, texts.sinceAlarm ? kAlarm : QColor());

    auto countButton = [](QPushButton* button, const PanelLine& line) {
        button->setText(line.text);
        button->setStyleSheet(line.alarm ? QStringLiteral("color: %1; padding: 0px;").arg(kAlarm.name()) : QString());
    };
    countButton(m_ui->ProblemsButton, texts.problemsButton);
    countButton(m_ui->NoticesButton, texts.noticesButton);

    auto show = [this](QLabel* label, const PanelLine& line) {
        if (line.text.isEmpty())
            return;
        setFitted(label, line.text);
        setColour(label, line.alarm ? kAlarm : QColor());
    };
    show(m_ui->LastCycleLabel, texts.lastCycle);
    show(m_ui->QueueLabel, texts.queue);
    show(m_ui->RelayedTodayLabel, texts.relayedToday);
    show(m_ui->ProblemsLabel, texts.problems);
    show(m_ui->StuckRowsLabel, texts.stuckRows);
    setColour(m_ui->StuckRowsLabel, texts.stuckRows.alarm ? kAlarm : QColor());

    if (m_dbs) {
        setFitted(m_ui->SuiteDatabaseLabel, suiteDatabaseText());
        m_ui->SuiteDatabaseLabel->setToolTip(m_dbs->Logon.database());
        setColour(m_ui->SuiteDatabaseLabel, m_suiteFallback ? kAlarm : QColor());
    }
}

// The newest failure in a few words: the last problem set aside, else the
// last notice without its time and items.
QString TFormPalms::newestFailureText() const
{
    if (!m_problems.isEmpty()) {
        const RelayProblem& p = m_problems.last();
        QString text = QStringLiteral("%1 mesa %2").arg(p.what, p.tableKey);
        if (p.slot >= 0)
            text += QStringLiteral(" imp %1").arg(p.slot);
        return text + QStringLiteral(": ") + p.reason;
    }
    const QStringList lines = m_board.lines();
    if (lines.isEmpty())
        return {};
    QString line = lines.last().section(QStringLiteral("\n    itens:"), 0, 0);
    line.replace(QStringLiteral("\n    motivo: "), QStringLiteral(": "));
    line = line.simplified();
    static const QRegularExpression stamp(QStringLiteral("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d "));
    return line.remove(stamp);
}

// ---------------------------------------------------------------------------
// Problems

void TFormPalms::problemsChanged(const QList<RelayProblem>& problems)
{
    // A copy first: the list given may be one of this window's own.
    const QList<RelayProblem> before = m_allProblems;
    m_allProblems = QList<RelayProblem>(problems);
    auto has = [](const QList<RelayProblem>& list, const RelayProblem& p) {
        for (const RelayProblem& q : list)
            if (problemKey(q) == problemKey(p))
                return true;
        return false;
    };
    for (const RelayProblem& p : m_allProblems)
        if (!has(before, p))
            note(LogKind::kSetAside, problemText(p) + QStringLiteral(": ") + p.reason);
    for (const RelayProblem& p : before)
        if (!has(m_allProblems, p))
            note(LogKind::kReleased, problemText(p) + QStringLiteral(" (após %1 falhas)").arg(p.failures));
    m_problems.clear();
    bool fresh = false;
    QList<qint64> ids;
    for (const RelayProblem& p : m_allProblems) {
        if (m_hiddenProblems.contains(problemKey(p)))
            continue;
        m_problems.append(p);
        if (p.entryId != 0) {
            ids.append(p.entryId);
            if (!m_listedProblemIds.contains(p.entryId))
                fresh = true;
        }
    }
    m_listedProblemIds = ids;
    if (m_problemsWindow)
        m_problemsWindow->setProblems(m_problems, m_relay ? m_relay->hiddenProblemCount() : 0);
    updateStatePanel();
    // A new problem brings the list up; the same ones again do not.
    if (fresh) {
        showProblems();
        alertNewFailure();
    }
}

void TFormPalms::showProblems()
{
    if (!m_problemsWindow) {
        m_problemsWindow = new ProblemsWindow(this);
        m_problemsWindow->onDismiss = [this](const RelayProblem& p) { dismissProblem(p); };
        m_problemsWindow->setProblems(m_problems, m_relay ? m_relay->hiddenProblemCount() : 0);
        const QRect frame = geometry();
        m_problemsWindow->move(frame.left() + 40, frame.top() + 40);
    }
    m_problemsWindow->show();
    m_problemsWindow->raise();
}

void TFormPalms::dismissProblem(const RelayProblem& problem)
{
    const DismissChoice choice = m_dismissChooser ? m_dismissChooser(problem)
                                                  : ProblemsWindow::askDismiss(m_problemsWindow, problem);
    dismissProblem(problem, choice);
}

void TFormPalms::dismissProblem(const RelayProblem& problem, DismissChoice choice)
{
    if (choice == DismissChoice::Cancel)
        return;
    if (choice == DismissChoice::DeliveredByHand && m_relay && problem.entryId != 0) {
        note(LogKind::kDismissed,
            QStringLiteral("já entregue à mão (não enviar): ") + problemText(problem) + QStringLiteral(": ")
                + problem.reason);
        try {
            // The relay reports the list without it; its items still go to
            // the suite.
            m_relay->discard(problem.entryId);
        } catch (const std::exception& error) {
            showError(QStringLiteral("Não foi possível registrar a dispensa: %1").arg(errorText(error)));
        }
        return;
    }
    note(LogKind::kDismissed,
        QStringLiteral("ocultado da lista (continua sendo tentado): ") + problemText(problem) + QStringLiteral(": ")
            + problem.reason);
    if (m_relay && problem.entryId != 0) {
        // The relay reports the list without it.
        m_relay->dismiss(problem);
        return;
    }
    // A queue row set aside before its document was recorded has no entry
    // to mark: it is taken off this window's list.
    m_hiddenProblems.append(problemKey(problem));
    problemsChanged(m_allProblems);
}

// ---------------------------------------------------------------------------
// History and reprint

void TFormPalms::showHistory()
{
    if (!m_relay || !m_outputs) {
        showError(QStringLiteral("O histórico fica disponível quando o envio está ligado."));
        return;
    }
    // Past midnight the dialog's "today" is another day.
    if (m_historyDialog && m_historyDialog->today() != QDate::currentDate()) {
        delete m_historyDialog;
        m_historyDialog = nullptr;
    }
    if (!m_historyDialog) {
        m_historyDialog
            = new HistoryDialog([this](const QDateTime& since) { return m_relay->journal().history(since); },
                [this](const RelayJournal::Entry& entry, const ReprintTarget& target) {
                    return reprint(entry, target);
                },
                m_printerList.names(), QDate::currentDate(), this);
        if (m_dbs)
            m_historyDialog->setRegional(m_dbs->Logon.regional());
        // The print system tells whether a job printed or still waits; off
        // the window's thread, with the print system's deadline.
        m_historyDialog->setJobLookup(
            [this](const QStringList& titles) -> std::optional<QList<PrintJobFacts>> {
                try {
                    return m_outputs->printJobs(titles);
                } catch (const std::exception&) {
                    return std::nullopt;
                }
            });
    } else {
        m_historyDialog->reload();
    }
    m_historyDialog->show();
    m_historyDialog->raise();
}

QString TFormPalms::reprint(const RelayJournal::Entry& entry, const ReprintTarget& target)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QString what
        = QStringLiteral("%1 mesa %2 de %3 em %4")
              .arg(
                  entry.kind == RelayJournal::Kind::Bill ? QStringLiteral("conta") : QStringLiteral("pedido"),
                  entry.tableKey, entry.created.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")),
                  target.label());
    Reprinter reprinter(m_relay->journal(), *m_outputs, [this](qint64 id) { return m_relay->discard(id); });
    Reprinter::Result done;
    try {
        done = reprinter.reprint(entry, target, now);
    } catch (const std::exception& error) {
        note(LogKind::kReprint, what + QStringLiteral(" falhou: ") + errorText(error));
        throw;
    }
    const PrintedJob& printed = done.job;
    // Cancelled for the reprint: no notice of a job that did not print.
    if (m_jobFollowing.forget)
        for (const PrintJobFacts& job : done.cancelled)
            m_jobFollowing.forget(job.title);
    note(LogKind::kReprint,
        what + (printed.jobId > 0 ? QStringLiteral(" (trabalho %1)").arg(printed.jobId) : QString())
            + (done.firstCopy.isEmpty() ? QString() : QStringLiteral("; ") + done.firstCopy));
    const QString firstCopy
        = done.firstCopy.isEmpty() ? QString() : QStringLiteral(" Primeira cópia: %1.").arg(done.firstCopy);
    switch (target.destination.kind) {
    case Destination::Kind::Port:
        return QStringLiteral("Reimpresso em %1.").arg(target.portPath) + firstCopy;
    case Destination::Kind::Viewer:
        return QStringLiteral("Mostrado na visualização.") + firstCopy;
    default:
        break;
    }
    if (m_jobFollowing.watch) {
        WatchedJob job;
        job.title = done.title;
        job.queue = printed.queue;
        job.jobId = printed.jobId;
        job.printerAsked = target.destination.text;
        job.defaultPrinter = printed.defaultPrinter;
        job.tableKey = entry.tableKey;
        job.waiter = entry.waiterName;
        job.slot = entry.kind == RelayJournal::Kind::Bill ? -1 : entry.slot;
        for (const RelayJournal::Item& item : entry.items)
            job.items.append(
                ItemText(item.row, m_dbs ? m_dbs->Logon.regional() : RegionalSettings::system()));
        job.sent = now;
        m_jobFollowing.watch(job);
    }
    const QString queue = printed.queue.isEmpty() ? target.label() : printed.queue;
    return (printed.jobId > 0
                   ? QStringLiteral("Enviado para reimpressão em %1 (trabalho %2).").arg(queue).arg(printed.jobId)
                   : QStringLiteral("Enviado para reimpressão em %1.").arg(queue))
        + firstCopy;
}

// ---------------------------------------------------------------------------
// Queue rows the relay will never take

void TFormPalms::showStuckRows()
{
    if (!m_stuckRowsDialog)
        m_stuckRowsDialog = new StuckRowsDialog(this);
    m_stuckRowsDialog->setRows(m_queueFigures.stuck);
    m_stuckRowsDialog->show();
    m_stuckRowsDialog->raise();
}

// ---------------------------------------------------------------------------

void TFormPalms::showError(const QString& text)
{
    QMessageBox box(QMessageBox::Critical, AppTitle::get(), text, QMessageBox::Ok);
    box.setObjectName(QStringLiteral("ErrorMessage"));
    box.exec();
}

QString TFormPalms::errorText(const std::exception& error)
{
    if (const auto* db = dynamic_cast<const DbError*>(&error))
        return db->text();
    return QString::fromUtf8(error.what());
}

void TFormPalms::showFallbacks()
{
    // Modal: the file is read when it opens and written when it is saved;
    // the relay reads it again at its next cycle.
    FallbackDialog dialog(m_fallbackFile, m_printerList.names(), this);
    dialog.exec();
}
