#include "app/MainWindow.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateTime>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "app/AppTitle.h"
#include "app/AquaLightSlate.h"
#include "app/ConnectionErrorDialog.h"
#include "config/DestinationWords.h"
#include "config/EstablishmentName.h"
#include "config/PrinterSettings.h"
#include "config/WholeNumber.h"
#include "db/DatabaseStartup.h"
#include "db/DbError.h"
#include "db/Switches.h"
#include "text/Formatting.h"
#include "ui_MainWindow.h"

namespace {

constexpr int kTopBarHeight = 49;
constexpr int kBottomBarHeight = 10;

} // namespace

TFormPalms::TFormPalms(QWidget* parent)
    : QMainWindow(parent)
    , m_ui(std::make_unique<Ui::TFormPalms>())
{
    m_ui->setupUi(this);
    applyDesignedLook();
    createTimers();

    m_ui->ClientArea->installEventFilter(this);
    for (int box = 1; box <= PrinterSettings::kDestinationBoxes; ++box) {
        QComboBox* combo = destinationBox(box);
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

    // The normal size is the design size, centred on the desktop. The window
    // may still be maximised, which is how the network address boxes on its
    // right come into view.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(
            QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()));
    layoutBars();
}

TFormPalms::~TFormPalms() = default;

void TFormPalms::start(Databases& dbs)
{
    m_switches = std::make_unique<Switches>(dbs);
    m_establishmentName = ReadEstablishmentName();
    DatabaseStartup startup(dbs, [this](const QString& address) { showConnectionError(address); });
    FormCreate(startup);
    // Armed only now, so the relay never starts inside the connection error
    // dialog's modal loop while start-up is still under way.
    Timer3->start();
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
    // The address boxes' style sheet paints their whole background, rounded
    // border included, not only the frame.
    for (int box = 1; box <= PrinterSettings::kDestinationBoxes; ++box)
        addressBox(box)->setAttribute(Qt::WA_StyledBackground);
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
}

QComboBox* TFormPalms::destinationBox(int box) const
{
    QComboBox* const boxes[]
        = { m_ui->ComboBox1, m_ui->ComboBox2, m_ui->ComboBox3, m_ui->ComboBox4, m_ui->ComboBox5 };
    return box >= 1 && box <= 5 ? boxes[box - 1] : nullptr;
}

QGroupBox* TFormPalms::addressBox(int box) const
{
    QGroupBox* const boxes[]
        = { m_ui->GroupBox1, m_ui->GroupBox2, m_ui->GroupBox3, m_ui->GroupBox4, m_ui->GroupBox5 };
    return box >= 1 && box <= 5 ? boxes[box - 1] : nullptr;
}

QLineEdit* TFormPalms::addressField(int printer) const
{
    QLineEdit* const fields[] = { m_ui->Edit23, m_ui->Edit24, m_ui->Edit25, m_ui->Edit26, m_ui->Edit27 };
    return printer >= 0 && printer < 5 ? fields[printer] : nullptr;
}

QLineEdit* TFormPalms::portField(int slot) const
{
    QLineEdit* const fields[] = { m_ui->Edit29, m_ui->Edit30, m_ui->Edit31, m_ui->Edit32, m_ui->Edit33 };
    return slot >= 0 && slot < 5 ? fields[slot] : nullptr;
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
        for (int slot = 0; slot < PrinterSettings::kPortPaths; ++slot)
            portField(slot)->clear();
        startup.createSwitchTables();
        AppTitle::set(QStringLiteral("Interface Zelbor Tablet"));
        fillDestinationLists();
        loadPrinterSettings();
    } catch (const std::exception& error) {
        showError(errorText(error));
    }
}

void TFormPalms::showConnectionError(const QString& address)
{
    TFormErro dialog(address);
    dialog.exec();
}

void TFormPalms::fillDestinationLists()
{
    const QStringList printers = QPrinterInfo::availablePrinterNames();
    for (int box = 1; box <= PrinterSettings::kDestinationBoxes; ++box) {
        QComboBox* combo = destinationBox(box);
        combo->addItems(printers);
        combo->addItem(DestinationWords::kPort);
        if (box != PrinterSettings::kBillBox) // the bill never goes to the kitchen monitor
            combo->addItem(DestinationWords::kMonitor);
        combo->addItem(DestinationWords::kNone);
        combo->addItem(DestinationWords::kViewer);
        combo->setCurrentIndex(-1);
        combo->setEditText(QString());
    }
}

// The starting feed and font size, then the file's settings when it exists.
void TFormPalms::loadPrinterSettings()
{
    m_ui->Edit22->setText(QString::number(PrinterSettings::kDefaultFeedLines));
    m_ui->Edit28->setText(QString::number(PrinterSettings::kDefaultFontSize));
    if (const std::optional<PrinterSettings> settings = m_printerSettings.load())
        showPrinterSettings(*settings);
}

void TFormPalms::showPrinterSettings(const PrinterSettings& settings)
{
    for (int box = 1; box <= PrinterSettings::kDestinationBoxes; ++box)
        destinationBox(box)->setEditText(settings.destination(box));
    // A feed count that is no whole number leaves the field as it is.
    if (settings.feedLineCount())
        m_ui->Edit22->setText(settings.feedLines);
    m_ui->CheckBox1->setChecked(settings.groupItems);
    for (int printer = 0; printer < PrinterSettings::kPrinterAddresses; ++printer)
        addressField(printer)->setText(TrimText(settings.printerAddresses[printer]));
    m_ui->Edit28->setText(TrimText(settings.kitchenFontSize));
    for (int slot = 0; slot < PrinterSettings::kPortPaths; ++slot)
        portField(slot)->setText(TrimText(settings.portPaths[slot]));
}

// The fields as they stand, blanks included.
PrinterSettings TFormPalms::printerSettingsOfFields() const
{
    PrinterSettings settings;
    for (int box = 1; box <= PrinterSettings::kDestinationBoxes; ++box)
        settings.destination(box) = destinationBox(box)->currentText();
    settings.feedLines = m_ui->Edit22->text();
    settings.groupItems = m_ui->CheckBox1->isChecked();
    for (int printer = 0; printer < PrinterSettings::kPrinterAddresses; ++printer)
        settings.printerAddresses[printer] = addressField(printer)->text();
    settings.kitchenFontSize = m_ui->Edit28->text();
    for (int slot = 0; slot < PrinterSettings::kPortPaths; ++slot)
        settings.portPaths[slot] = portField(slot)->text();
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
        addressBox(box)->setVisible(destinationBox(box)->currentText().startsWith(QLatin1String("PS")));
}

// ---------------------------------------------------------------------------
// Saving and closing

void TFormPalms::Button3Click()
{
    m_ui->Panel1->hide();
    for (int box = 1; box <= PrinterSettings::kDestinationBoxes; ++box)
        addressBox(box)->hide();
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

void TFormPalms::outputFailed(const OutputFailure& failure)
{
    if (!m_noticeWindow) {
        m_noticeWindow = new QWidget(this, Qt::Tool);
        m_noticeWindow->setObjectName(QStringLiteral("NoticeWindow"));
        m_noticeWindow->setWindowTitle(QStringLiteral("Impressões não entregues"));
        auto* layout = new QVBoxLayout(m_noticeWindow);
        auto* heading = new QLabel(
            QStringLiteral("Estes pedidos foram lançados, mas a impressão não chegou ao destino:"),
            m_noticeWindow);
        heading->setWordWrap(true);
        layout->addWidget(heading);
        m_noticeList = new QListWidget(m_noticeWindow);
        m_noticeList->setObjectName(QStringLiteral("NoticeList"));
        layout->addWidget(m_noticeList);
        auto* dismiss = new QPushButton(QStringLiteral("Dispensar"), m_noticeWindow);
        dismiss->setObjectName(QStringLiteral("NoticeDismiss"));
        layout->addWidget(dismiss, 0, Qt::AlignRight);
        connect(dismiss, &QPushButton::clicked, this, &TFormPalms::dismissNotices);
        m_noticeWindow->resize(560, 220);
    }

    const QString destination
        = failure.destination.isEmpty() ? QStringLiteral("(sem destino)") : failure.destination;
    const QString line
        = QStringLiteral("%1  mesa %2  garçom %3  imp %4  %5: %6")
              .arg(failure.when.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")), failure.tableKey,
                  failure.waiter, QString::number(failure.slot), destination, failure.reason);
    m_noticeList->addItem(line);
    m_noticeList->scrollToBottom();
    if (!m_noticeWindow->isVisible()) {
        const QRect frame = geometry();
        m_noticeWindow->move(frame.left() + 20, frame.bottom() - m_noticeWindow->height() - 20);
        m_noticeWindow->show();
    }
    m_noticeWindow->raise();
}

QStringList TFormPalms::noticeLines() const
{
    QStringList lines;
    if (m_noticeList) {
        for (int i = 0; i < m_noticeList->count(); ++i)
            lines.append(m_noticeList->item(i)->text());
    }
    return lines;
}

bool TFormPalms::noticesShown() const
{
    return m_noticeWindow && m_noticeWindow->isVisible();
}

void TFormPalms::dismissNotices()
{
    if (!m_noticeWindow)
        return;
    m_noticeList->clear();
    m_noticeWindow->hide();
}

void TFormPalms::cycleFailed(const QString& message)
{
    // One box at a time: the same error again leaves it as it is, another
    // error takes its place.
    if (m_cycleErrorBox && m_cycleErrorBox->isVisible() && message == m_lastCycleError)
        return;
    if (!m_cycleErrorBox) {
        m_cycleErrorBox
            = new QMessageBox(QMessageBox::Critical, AppTitle::get(), QString(), QMessageBox::Ok, this);
        m_cycleErrorBox->setObjectName(QStringLiteral("CycleErrorBox"));
        m_cycleErrorBox->setWindowModality(Qt::NonModal);
        m_cycleErrorBox->setModal(false);
    }
    m_lastCycleError = message;
    m_cycleErrorBox->setWindowTitle(AppTitle::get());
    m_cycleErrorBox->setText(
        QStringLiteral("%1\n\n%2").arg(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")), message));
    m_cycleErrorBox->show();
    m_cycleErrorBox->raise();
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
