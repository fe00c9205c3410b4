#include "app/MainWindow.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFocusEvent>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "app/AppTitle.h"
#include "app/AquaLightSlate.h"
#include "app/ConnectionErrorDialog.h"
#include "config/SettingsFolder.h"
#include "config/WholeNumber.h"
#include "db/Databases.h"
#include "db/DbError.h"
#include "db/Schema.h"
#include "db/Startup.h"
#include "text/Formatting.h"

namespace {

const QString kInformarPorta = QStringLiteral("Informar Porta");
const QString kMonitorCozinha = QStringLiteral("Monitor Cozinha");
const QString kNaoImprimir = QStringLiteral("Nao Imprimir");
const QString kVisualizar = QStringLiteral("Visualizar");
const QString kDefaultFeedLines = QStringLiteral("7");
const QString kDefaultFontSize = QStringLiteral("8");

constexpr int kClientWidth = 595;
constexpr int kClientHeight = 457;
constexpr int kTopBarHeight = 49;
constexpr int kBottomBarHeight = 10;
constexpr int kFieldHeight = 21;

QLabel* makeLabel(QWidget* parent, const QString& text, int x, int y)
{
    auto* label = new QLabel(text, parent);
    label->move(x, y);
    label->adjustSize();
    return label;
}

QLineEdit* makeEdit(QWidget* parent, const QString& name, const QRect& geometry)
{
    auto* edit = new QLineEdit(name, parent); // the design text is the control's name
    edit->setObjectName(name);
    edit->setGeometry(geometry);
    return edit;
}

// A label whose right edge sits just left of a field.
QLabel* makeLabelLeftOf(QWidget* parent, const QString& text, const QWidget* field)
{
    auto* label = new QLabel(text, parent);
    label->adjustSize();
    label->move(field->x() - 5 - label->width(), field->y() + (field->height() - label->height()) / 2);
    return label;
}

} // namespace

TFormPalms::TFormPalms(Databases& dbs, QWidget* parent)
    : QMainWindow(parent)
    , m_dbs(dbs)
    , m_fechar(dbs.LogonP, QString::fromLatin1(Schema::Interface::kFechar),
          QString::fromLatin1(Schema::Interface::kFecharColumn))
    , m_promocao(dbs.LogonP, QString::fromLatin1(Schema::Interface::kPromocao),
          QString::fromLatin1(Schema::Interface::kPromocaoColumn))
{
    buildControls();
    readEstablishmentName();
    FormCreate();
    // Armed only now, so the relay never starts inside the connection error
    // dialog's modal loop while start-up is still under way.
    Timer3->start();
}

TFormPalms::~TFormPalms() = default;

// ---------------------------------------------------------------------------
// Controls

void TFormPalms::buildControls()
{
    setObjectName(QStringLiteral("FormPalms"));
    setWindowTitle(QStringLiteral("Interface Zelbor / Mobile"));
    setFont(AquaLightSlate::windowFont());

    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("ClientArea"));
    setCentralWidget(m_client);
    m_client->installEventFilter(this);

    // Top bar with the product name, bottom bar: both span the whole width.
    m_topBar = new QWidget(m_client);
    m_topBar->setObjectName(QStringLiteral("TopBar"));
    m_topBar->setStyleSheet(QStringLiteral("#TopBar { background-color: #4b5259; }"));
    m_topBar->setAttribute(Qt::WA_StyledBackground);
    auto* title = new QLabel(QStringLiteral("Zelbor 20plus Mobile (Interface)"), m_topBar);
    title->setObjectName(QStringLiteral("TitleLabel"));
    title->setFont(AquaLightSlate::arial(24, true));
    title->setStyleSheet(QStringLiteral("color: #ffffff;"));
    title->adjustSize();
    title->move(16, (kTopBarHeight - title->height()) / 2);

    m_bottomBar = new QWidget(m_client);
    m_bottomBar->setObjectName(QStringLiteral("BottomBar"));
    m_bottomBar->setStyleSheet(QStringLiteral("#BottomBar { background-color: #4b5259; }"));
    m_bottomBar->setAttribute(Qt::WA_StyledBackground);

    const char* banner[]
        = { "Interface de Gerenciamento", "controla e gerencia a comunicação", "tablets com o Zelbor" };
    const int bannerY[] = { 65, 101, 137 };
    for (int i = 0; i < 3; ++i) {
        QLabel* line = makeLabel(m_client, QString::fromUtf8(banner[i]), 12, bannerY[i]);
        line->setObjectName(QStringLiteral("BannerLabel%1").arg(i + 1));
        line->setFont(AquaLightSlate::bookman(19, true));
        line->adjustSize();
    }

    // Destination boxes with their labels above them.
    const char* boxCaptions[] = { "Impressora Fechar Cupom", "Impressora B Cozinha (1)",
        "Impressora B Cozinha (2)", "Impressora B Cozinha (3)", "Impressora B Cozinha (4)" };
    for (int i = 0; i < 5; ++i) {
        const int y = 72 + 40 * i;
        auto* box = new QComboBox(m_client);
        box->setObjectName(QStringLiteral("ComboBox%1").arg(i + 1));
        box->setEditable(true);
        // Typed text stays as typed: no completion, no case-blind matching on
        // Enter, and nothing is added to the list.
        box->setCompleter(nullptr);
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setDuplicatesEnabled(true);
        box->setGeometry(418, y, 161, kFieldHeight);
        box->installEventFilter(this);
        destinationBoxes[i] = box;
        QLabel* caption = makeLabel(m_client, QString::fromUtf8(boxCaptions[i]), 418, y - 15);
        caption->setBuddy(box);
    }
    ComboBox1 = destinationBoxes[0];
    ComboBox2 = destinationBoxes[1];
    ComboBox3 = destinationBoxes[2];
    ComboBox4 = destinationBoxes[3];
    ComboBox5 = destinationBoxes[4];

    CheckBox1 = new QCheckBox(QStringLiteral("Agrupar itens"), m_client);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->move(419, 259);
    CheckBox1->adjustSize();

    // Both fields carry the same design text until the creation handler sets them.
    Edit22 = makeEdit(m_client, QStringLiteral("Edit22"), QRect(538, 275, 41, kFieldHeight));
    makeLabelLeftOf(m_client, QStringLiteral("Linhas após impressao"), Edit22);
    Edit28 = makeEdit(m_client, QStringLiteral("Edit28"), QRect(538, 299, 41, kFieldHeight));
    Edit28->setText(QStringLiteral("Edit22"));
    makeLabelLeftOf(m_client, QStringLiteral("Tamanho da fonte"), Edit28);

    // The two switches: radio groups of two items each.
    auto makeRadioGroup = [this](const QString& name, const QString& caption, const QRect& geometry,
                              const QString& item0, const QString& item1, QButtonGroup*& buttons) {
        auto* group = new QGroupBox(caption, m_client);
        group->setObjectName(name);
        group->setGeometry(geometry);
        buttons = new QButtonGroup(group);
        buttons->setExclusive(true);
        const QString items[] = { item0, item1 };
        for (int i = 0; i < 2; ++i) {
            auto* radio = new QRadioButton(items[i], group);
            radio->setObjectName(name + QStringLiteral("Item%1").arg(i));
            radio->setGeometry(10, 22 + 21 * i, geometry.width() - 20, 19);
            buttons->addButton(radio, i);
        }
        return group;
    };
    RadioGroup1 = makeRadioGroup(QStringLiteral("RadioGroup1"), QStringLiteral("Garçom pode fechar conta?"),
        QRect(199, 326, 185, 70), QStringLiteral("Fecha conta"), QStringLiteral("Nao fecha a conta"),
        m_radio1);
    RadioGroup2 = makeRadioGroup(QStringLiteral("RadioGroup2"), QStringLiteral("Ativar Promoção?"),
        QRect(394, 326, 185, 70), QStringLiteral("Promoção ativada"), QStringLiteral("Desativada Promoção"),
        m_radio2);
    // A click on the item already selected changes nothing and writes nothing.
    connect(m_radio1, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            RadioGroup1Click();
    });
    connect(m_radio2, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            RadioGroup2Click();
    });

    BitBtn1 = new QPushButton(
        style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Fechar"), m_client);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(16, 402, 115, 33);
    connect(BitBtn1, &QPushButton::clicked, this, &TFormPalms::BitBtn1Click);

    Button3 = new QPushButton(QStringLiteral("Confirmar/Gravar"), m_client);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setGeometry(418, 402, 161, 33);
    connect(Button3, &QPushButton::clicked, this, &TFormPalms::Button3Click);

    // Network address boxes, right of the normal client area: seen only when
    // the window is maximised.
    for (int i = 0; i < 5; ++i) {
        auto* group = new QGroupBox(QStringLiteral("| End Rede Imp (%1) |").arg(i), m_client);
        const QString name = QStringLiteral("GroupBox%1").arg(i + 1);
        group->setObjectName(name);
        group->setGeometry(607, 56 + 55 * i, 273, 49);
        group->setStyleSheet(QStringLiteral("#%1 { background-color: #2f64b4; border: 1px solid #1d3f73; "
                                            "border-radius: 3px; margin-top: 0px; }"
                                            "#%1::title { color: #ffffff; subcontrol-position: top left; "
                                            "left: 8px; top: 3px; }")
                                 .arg(name));
        group->setAttribute(Qt::WA_StyledBackground);
        makeEdit(group, QStringLiteral("Edit%1").arg(23 + i), QRect(8, 21, 257, kFieldHeight));
        group->hide();
        addressBoxes[i] = group;
    }
    GroupBox1 = addressBoxes[0];
    GroupBox2 = addressBoxes[1];
    GroupBox3 = addressBoxes[2];
    GroupBox4 = addressBoxes[3];
    GroupBox5 = addressBoxes[4];
    Edit23 = GroupBox1->findChild<QLineEdit*>(QStringLiteral("Edit23"));
    Edit24 = GroupBox2->findChild<QLineEdit*>(QStringLiteral("Edit24"));
    Edit25 = GroupBox3->findChild<QLineEdit*>(QStringLiteral("Edit25"));
    Edit26 = GroupBox4->findChild<QLineEdit*>(QStringLiteral("Edit26"));
    Edit27 = GroupBox5->findChild<QLineEdit*>(QStringLiteral("Edit27"));

    // Port panel over the middle of the window.
    auto* panel = new QFrame(m_client);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setGeometry(170, 110, 233, 177);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    panel->setLineWidth(2);
    panel->setAutoFillBackground(true);
    QLabel* panelTitle = makeLabel(panel, QStringLiteral("Informe Postas"), 16, 10);
    panelTitle->setFont(AquaLightSlate::arial(13, true));
    panelTitle->adjustSize();
    QLineEdit** ports[] = { &Edit29, &Edit30, &Edit31, &Edit32, &Edit33 };
    for (int i = 0; i < 5; ++i) {
        *ports[i] = makeEdit(
            panel, QStringLiteral("Edit%1").arg(29 + i), QRect(64, 36 + 27 * i, 153, kFieldHeight));
        makeLabelLeftOf(panel, QStringLiteral("Imp %1").arg(i), *ports[i]);
    }
    panel->hide();
    panel->raise();
    Panel1 = panel;

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(400);
    connect(Timer1, &QTimer::timeout, this, &TFormPalms::Timer1Timer);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(2000);
    connect(Timer2, &QTimer::timeout, this, &TFormPalms::Timer2Timer);
    Timer3 = new QTimer(this);
    Timer3->setObjectName(QStringLiteral("Timer3"));
    Timer3->setInterval(2000);
    Timer3->setSingleShot(true);
    connect(Timer3, &QTimer::timeout, this, &TFormPalms::Timer3Timer);

    // The normal size is the design size. The window may still be maximised,
    // which is how the network address boxes on its right come into view.
    setMinimumSize(kClientWidth, kClientHeight);
    resize(kClientWidth, kClientHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(
            QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()));
    layoutBars();
}

void TFormPalms::layoutBars()
{
    const int width = m_client->width();
    const int height = m_client->height();
    m_topBar->setGeometry(0, 0, width, kTopBarHeight);
    m_bottomBar->setGeometry(0, height - kBottomBarHeight, width, kBottomBarHeight);
}

bool TFormPalms::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_client && event->type() == QEvent::Resize) {
        layoutBars();
        return false;
    }
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        for (int box = 1; box <= 5; ++box) {
            if (watched != destinationBoxes[box - 1])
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

void TFormPalms::readEstablishmentName()
{
    LineList establishment;
    try {
        if (establishment.load(SettingsFolder::file(QString::fromLatin1(SettingsFolder::kEstablishment))))
            m_establishmentName = establishment.line(0);
    } catch (const std::exception&) {
        // The name only decorates printed documents; without it they print
        // a blank line where it goes.
        m_establishmentName.clear();
    }
}

void TFormPalms::FormCreate()
{
    try {
        const QString address = Startup::ResolveServerAddress(
            SettingsFolder::file(QString::fromLatin1(SettingsFolder::kNetworkSetup)));
        Startup::OpenSuiteDatabase(
            m_dbs.Logon, address, [this](const QString& failed) { showConnectionError(failed); });
        for (QLineEdit* port : { Edit29, Edit30, Edit31, Edit32, Edit33 })
            port->clear();
        Startup::BootstrapSwitchTables(m_dbs);
        AppTitle::set(QStringLiteral("Interface Zelbor Tablet"));
        fillDestinationLists();
        Edit22->setText(kDefaultFeedLines);
        Edit28->setText(kDefaultFontSize);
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
    for (int i = 0; i < 5; ++i) {
        QComboBox* box = destinationBoxes[i];
        box->addItems(printers);
        box->addItem(kInformarPorta);
        if (i > 0) // the bill never goes to the kitchen monitor
            box->addItem(kMonitorCozinha);
        box->addItem(kNaoImprimir);
        box->addItem(kVisualizar);
        box->setCurrentIndex(-1);
        box->setEditText(QString());
    }
}

void TFormPalms::loadPrinterSettings()
{
    if (!Memo2.load(SettingsFolder::file(QString::fromLatin1(SettingsFolder::kPrinterSettings))))
        return;
    ComboBox1->setEditText(Memo2.line(0));
    ComboBox2->setEditText(Memo2.line(1));
    // Line 3 repeats line 2 and wins over it.
    for (int line : { 2, 3 }) {
        if (const std::optional<int> feed = ReadWholeNumber(Memo2.line(line)))
            Edit22->setText(QString::number(*feed));
    }
    ComboBox3->setEditText(Memo2.line(4));
    ComboBox4->setEditText(Memo2.line(5));
    ComboBox5->setEditText(Memo2.line(6));
    CheckBox1->setChecked(Memo2.line(7) == QLatin1String("S"));
    QLineEdit* const fields[]
        = { Edit23, Edit24, Edit25, Edit26, Edit27, Edit28, Edit29, Edit30, Edit31, Edit32, Edit33 };
    for (int i = 0; i < 11; ++i)
        fields[i]->setText(TrimText(Memo2.line(8 + i)));
}

void TFormPalms::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Restoring a minimised window is no new show.
    if (!event->spontaneous())
        FormShow();
}

// ---------------------------------------------------------------------------
// Switches

void TFormPalms::FormShow()
{
    try {
        setRadioIndex(1, m_fechar.readFirst() == QLatin1String("S") ? 0 : 1);
        setRadioIndex(2, m_promocao.readFirst() == QLatin1String("S") ? 0 : 1);
    } catch (const std::exception& error) {
        showError(errorText(error));
    }
}

int TFormPalms::radioIndex(const QGroupBox* group) const
{
    if (group == RadioGroup1)
        return m_radio1->checkedId();
    if (group == RadioGroup2)
        return m_radio2->checkedId();
    return -1;
}

void TFormPalms::setRadioIndex(int group, int index)
{
    QButtonGroup* buttons = group == 1 ? m_radio1 : m_radio2;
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
    SwitchTable& table = group == 1 ? m_fechar : m_promocao;
    const int index = group == 1 ? m_radio1->checkedId() : m_radio2->checkedId();
    table.write(index == 1 ? QStringLiteral("N") : QStringLiteral("S"));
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
    if (box >= 1 && box <= 5 && destinationBoxes[box - 1]->currentText() == kInformarPorta)
        Panel1->show();
}

void TFormPalms::Timer1Timer()
{
    for (int i = 0; i < 5; ++i)
        addressBoxes[i]->setVisible(destinationBoxes[i]->currentText().startsWith(QLatin1String("PS")));
}

// ---------------------------------------------------------------------------
// Saving and closing

void TFormPalms::Button3Click()
{
    Panel1->hide();
    for (QGroupBox* group : addressBoxes)
        group->hide();
    Timer1->stop();

    if (!ReadWholeNumber(Edit22->text()))
        Edit22->setText(kDefaultFeedLines);

    Memo2.clear();
    Memo2.add(ComboBox1->currentText());
    Memo2.add(ComboBox2->currentText());
    Memo2.add(Edit22->text());
    Memo2.add(Edit22->text());
    Memo2.add(ComboBox3->currentText());
    Memo2.add(ComboBox4->currentText());
    Memo2.add(ComboBox5->currentText());
    Memo2.add(CheckBox1->isChecked() ? QStringLiteral("S") : QStringLiteral("N"));
    for (QLineEdit* field :
        { Edit23, Edit24, Edit25, Edit26, Edit27, Edit28, Edit29, Edit30, Edit31, Edit32, Edit33 })
        Memo2.add(field->text());

    try {
        Memo2.save(SettingsFolder::file(QString::fromLatin1(SettingsFolder::kPrinterSettings)));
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
    if (box < 1 || box > 5)
        return QString();
    return destinationBoxes[box - 1]->currentText();
}

QString TFormPalms::feedLinesText() const
{
    return Edit22->text();
}

QString TFormPalms::portPath(int slot) const
{
    const QLineEdit* const ports[] = { Edit29, Edit30, Edit31, Edit32, Edit33 };
    if (slot < 0 || slot > 4)
        return QString();
    return ports[slot]->text();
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
