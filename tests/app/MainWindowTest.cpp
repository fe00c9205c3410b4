/*
 * Drives the main settings window through GoogleTest under a running QApplication, using two
 * fixtures. One fixture builds the window without start(), with its settings folder in a temporary
 * directory. The other connects a fresh database pair and calls start() before the window is first
 * used. Both build the window lazily in window(), so a test can write settings files, make folders
 * or change tables first. A MessageBoxes member answers every modal box so calls like
 * Button3Click() return, and keeps what each box said; Controls looks widgets up by object name,
 * and fileLines() reads the CRLF settings file back.
 */
#include <array>
#include <functional>
#include <memory>
#include <stdexcept>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/AppTitle.h"
#include "app/AquaLightSlate.h"
#include "app/MainWindow.h"
#include "config/PrinterSlots.h"
#include "config/SettingsFolder.h"
#include "db/Databases.h"
#include "support/TestDatabases.h"

namespace {

// Answers every modal message box that comes up while it lives (they would
// block the test otherwise) and keeps what each one said.
class MessageBoxes {
public:
    // One record per answered box, taken just before the box is closed.
    struct Seen {
        QString title;
        QString text;
        QMessageBox::Icon icon;
    };

    MessageBoxes()
    {
        // The 10 ms poll also fires inside the nested event loop of a modal box's exec(), which is
        // how a box opened by a synchronous call gets answered at all.
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Ticks do nothing when no modal widget is up, when the modal widget is not a message
            // box, or when the box is not shown yet.
            if (!box || !box->isVisible())
                return;
            m_seen.push_back({ box->windowTitle(), box->text(), box->icon() });
            // done() ends the box's exec() so the call that opened it returns; the answer is
            // always Ok, so a test cannot choose another.
            box->done(QMessageBox::Ok);
        });
        m_timer.start();
    }

    const std::vector<Seen>& seen() const { return m_seen; }
    // Only the texts, in the order the boxes came up.
    QStringList texts() const
    {
        QStringList texts;
        for (const Seen& s : m_seen)
            texts.append(s.text);
        return texts;
    }

private:
    QTimer m_timer;
    std::vector<Seen> m_seen;
};

// Reads a settings file as Latin-1 and splits it into lines. A file that cannot be opened becomes
// the single line "<missing>", so a comparison fails showing that value rather than an empty list.
QStringList fileLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return { QStringLiteral("<missing>") };
    QString text = QString::fromLatin1(file.readAll());
    EXPECT_TRUE(text.endsWith(QLatin1String("\r\n")));
    // Every line, the last included, must end in CRLF; chopping the final two characters before
    // splitting keeps split() from adding an empty last element, e.g. "a\r\nb\r\n" gives ["a",
    // "b"].
    text.chop(2);
    return text.split(QStringLiteral("\r\n"));
}

// The window's controls, found by their design names.
struct Controls {
    // Each lookup throws when the control is absent or of another type, and GoogleTest reports the
    // exception as a failure of the test that built Controls.
    explicit Controls(const TFormPalms& w)
        : ComboBox1(need<QComboBox>(w, "ComboBox1"))
        , ComboBox2(need<QComboBox>(w, "ComboBox2"))
        , ComboBox3(need<QComboBox>(w, "ComboBox3"))
        , ComboBox4(need<QComboBox>(w, "ComboBox4"))
        , ComboBox5(need<QComboBox>(w, "ComboBox5"))
        , CheckBox1(need<QCheckBox>(w, "CheckBox1"))
        , Edit22(need<QLineEdit>(w, "Edit22"))
        , Edit23(need<QLineEdit>(w, "Edit23"))
        , Edit24(need<QLineEdit>(w, "Edit24"))
        , Edit25(need<QLineEdit>(w, "Edit25"))
        , Edit26(need<QLineEdit>(w, "Edit26"))
        , Edit27(need<QLineEdit>(w, "Edit27"))
        , Edit28(need<QLineEdit>(w, "Edit28"))
        , Edit29(need<QLineEdit>(w, "Edit29"))
        , Edit30(need<QLineEdit>(w, "Edit30"))
        , Edit31(need<QLineEdit>(w, "Edit31"))
        , Edit32(need<QLineEdit>(w, "Edit32"))
        , Edit33(need<QLineEdit>(w, "Edit33"))
        , RadioGroup1(need<QGroupBox>(w, "RadioGroup1"))
        , RadioGroup2(need<QGroupBox>(w, "RadioGroup2"))
        , Button3(need<QPushButton>(w, "Button3"))
        , BitBtn1(need<QPushButton>(w, "BitBtn1"))
        , Panel1(need<QWidget>(w, "Panel1"))
        , GroupBox1(need<QGroupBox>(w, "GroupBox1"))
        , GroupBox2(need<QGroupBox>(w, "GroupBox2"))
        , GroupBox3(need<QGroupBox>(w, "GroupBox3"))
        , GroupBox4(need<QGroupBox>(w, "GroupBox4"))
        , GroupBox5(need<QGroupBox>(w, "GroupBox5"))
        , addressBoxes { GroupBox1, GroupBox2, GroupBox3, GroupBox4, GroupBox5 }
        , Timer1(need<QTimer>(w, "Timer1"))
        , Timer2(need<QTimer>(w, "Timer2"))
        , Timer3(need<QTimer>(w, "Timer3"))
    {
    }

    // findChild searches all descendants of parent, not just direct children, matching both object
    // name and type.
    template <typename T> static T* need(const QObject& parent, const char* name)
    {
        T* child = parent.findChild<T*>(QString::fromLatin1(name));
        if (!child)
            throw std::runtime_error(std::string("no control named ") + name);
        return child;
    }

    QComboBox* ComboBox1;
    QComboBox* ComboBox2;
    QComboBox* ComboBox3;
    QComboBox* ComboBox4;
    QComboBox* ComboBox5;
    QCheckBox* CheckBox1;
    QLineEdit* Edit22;
    QLineEdit* Edit23;
    QLineEdit* Edit24;
    QLineEdit* Edit25;
    QLineEdit* Edit26;
    QLineEdit* Edit27;
    QLineEdit* Edit28;
    QLineEdit* Edit29;
    QLineEdit* Edit30;
    QLineEdit* Edit31;
    QLineEdit* Edit32;
    QLineEdit* Edit33;
    QGroupBox* RadioGroup1;
    QGroupBox* RadioGroup2;
    QPushButton* Button3;
    QPushButton* BitBtn1;
    QWidget* Panel1;
    QGroupBox* GroupBox1;
    QGroupBox* GroupBox2;
    QGroupBox* GroupBox3;
    QGroupBox* GroupBox4;
    QGroupBox* GroupBox5;
    // GroupBox1 to GroupBox5 in order, so index i is the address box of destination box i+1. It is
    // declared after the five members it copies, and members are initialised in declaration order,
    // so they are already set when it is built.
    std::array<QGroupBox*, 5> addressBoxes;
    // Timer1 updates the address boxes once a box has had focus, Timer3 hands over to Timer2 once,
    // and Timer2 runs the relay cycle, as the tests below exercise.
    QTimer* Timer1;
    QTimer* Timer2;
    QTimer* Timer3;
};

// A window built but not started: no database is opened, so these tests need
// no server. The settings folder is an empty temporary folder.
class MainWindowLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Stops before the window is built when the temporary folder could not be created.
        ASSERT_TRUE(m_dir.isValid());
        // Reset each test because the title is shared and outlives any one window; a started
        // window changes it, as StartPreparesTheFields shows.
        AppTitle::set(QStringLiteral("Zelbor 20plus"));
    }

    TFormPalms& window()
    {
        // Built on first use, after SetUp and after whatever the test prepared, such as a folder
        // standing where the settings file goes.
        if (!m_window)
            m_window = std::make_unique<TFormPalms>();
        return *m_window;
    }

    void showWindow()
    {
        window().show();
        window().activateWindow();
        // Waits for the platform to activate the window, so the focus changes and mouse clicks
        // that follow reach it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    }

    QString settingsFile(const QString& name) const { return m_dir.filePath(name); }

    // Declaration order matters: m_dir exists before the guard takes its path, and m_window,
    // declared last, is destroyed first, while the folder guard and the box answerer are still
    // alive.
    QTemporaryDir m_dir;
    testsupport::SettingsFolderGuard m_folder { m_dir.path() };
    MessageBoxes m_boxes;
    std::unique_ptr<TFormPalms> m_window;
};

// A fresh pair of databases, the settings folder pointed at it, and the window
// built and started against it.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override { AppTitle::set(QStringLiteral("Zelbor 20plus")); }

    TFormPalms& window()
    {
        if (!m_window) {
            // The connection is made before the window exists and handed to start(); m_dbs is
            // declared before m_window, so the window is destroyed before the connection it uses.
            m_dbs = m_pair.connect();
            m_window = std::make_unique<TFormPalms>();
            m_window->start(*m_dbs);
        }
        return *m_window;
    }

    void showWindow()
    {
        window().show();
        window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    }

    // A path inside the database pair's folder, which the guard also makes the settings folder.
    QString settingsFile(const QString& name) const { return m_pair.folder() + QLatin1Char('/') + name; }
    void writeSettings(const QString& name, const QByteArray& bytes) { m_pair.writeFile(name, bytes); }

    // Reads every row of a switch table whose single column has the table's own name and joins the
    // values with commas: one row "S" gives "S", an empty table an empty string.
    QString switchRows(const QString& table)
    {
        QStringList values;
        for (const QVariantMap& row : m_pair.interfaceRows(QStringLiteral("select * from ") + table))
            values.append(row.value(table).toString());
        return values.join(QLatin1Char(','));
    }

    testsupport::DatabasePair m_pair;
    testsupport::SettingsFolderGuard m_folder { m_pair.folder() };
    MessageBoxes m_boxes;
    std::unique_ptr<Databases> m_dbs;
    std::unique_ptr<TFormPalms> m_window;
};

TEST_F(MainWindowLayoutTest, BuildsTheDesignedWindow)
{
    // Checks the window against its design: size, the fixed geometry of chosen controls, captions,
    // and the state before start() has run.
    TFormPalms& w = window();
    const Controls c(w);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Interface Zelbor / Mobile"));
    EXPECT_EQ(w.size(), QSize(595, 457));
    // Qt's display name stays unset: the platform would append it to the caption
    // of every window ("Interface Zelbor / Mobile — Interface Zelbor Tablet").
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());

    // Pairs of control name and expected geometry; GroupBox1 and GroupBox5 sit at x 607, right of
    // the 595 wide window.
    const struct {
        const char* name;
        QRect geometry;
    } placed[] = {
        { "ComboBox1", QRect(418, 72, 161, 21) },
        { "ComboBox2", QRect(418, 112, 161, 21) },
        { "ComboBox3", QRect(418, 152, 161, 21) },
        { "ComboBox4", QRect(418, 192, 161, 21) },
        { "ComboBox5", QRect(418, 232, 161, 21) },
        { "Edit22", QRect(538, 275, 41, 21) },
        { "Edit28", QRect(538, 299, 41, 21) },
        { "RadioGroup1", QRect(199, 326, 185, 70) },
        { "RadioGroup2", QRect(394, 326, 185, 70) },
        { "BitBtn1", QRect(16, 402, 115, 33) },
        { "Button3", QRect(418, 402, 161, 33) },
        { "Panel1", QRect(170, 110, 233, 177) },
        { "GroupBox1", QRect(607, 56, 273, 49) },
        { "GroupBox5", QRect(607, 276, 273, 49) },
    };
    for (const auto& p : placed) {
        auto* widget = w.findChild<QWidget*>(QString::fromLatin1(p.name));
        // ASSERT stops before a missing widget is dereferenced; the streamed name tells which
        // entry failed.
        ASSERT_NE(widget, nullptr) << p.name;
        EXPECT_EQ(widget->geometry(), p.geometry) << p.name;
    }
    EXPECT_EQ(c.CheckBox1->pos(), QPoint(419, 259));
    EXPECT_EQ(c.CheckBox1->text(), QStringLiteral("Agrupar itens"));
    EXPECT_EQ(c.Button3->text(), QStringLiteral("Confirmar/Gravar"));
    EXPECT_EQ(c.BitBtn1->text(), QStringLiteral("Fechar"));
    EXPECT_EQ(c.RadioGroup1->title(), QStringLiteral("Garçom pode fechar conta?"));
    EXPECT_EQ(c.RadioGroup2->title(), QStringLiteral("Ativar Promoção?"));
    EXPECT_EQ(c.GroupBox1->title(), QStringLiteral("| End Rede Imp (0) |"));
    EXPECT_EQ(c.GroupBox5->title(), QStringLiteral("| End Rede Imp (4) |"));

    QStringList labels;
    // Collects every label's text so each expected caption is found whichever label holds it.
    for (const QLabel* label : w.findChildren<QLabel*>())
        labels.append(label->text());
    for (const char* caption : { "Zelbor 20plus Mobile (Interface)", "Interface de Gerenciamento",
             "controla e gerencia a comunicação", "tablets com o Zelbor", "Impressora Fechar Cupom",
             "Impressora B Cozinha (1)", "Impressora B Cozinha (4)", "Linhas após impressao",
             "Tamanho da fonte", "Informe Postas", "Imp 0", "Imp 4" })
        EXPECT_TRUE(labels.contains(QString::fromUtf8(caption))) << caption;

    // The design state, before any creation step has run.
    EXPECT_EQ(c.Edit22->text(), QStringLiteral("Edit22"));
    EXPECT_EQ(c.Edit28->text(), QStringLiteral("Edit22"));
    EXPECT_EQ(c.Edit23->text(), QStringLiteral("Edit23"));
    EXPECT_EQ(c.Edit29->text(), QStringLiteral("Edit29"));
    EXPECT_EQ(c.Edit33->text(), QStringLiteral("Edit33"));
    EXPECT_EQ(c.ComboBox1->count(), 0);
    EXPECT_FALSE(c.CheckBox1->isChecked());
    EXPECT_TRUE(c.Panel1->isHidden());
    // All five address boxes start hidden.
    for (QGroupBox* box : c.addressBoxes)
        EXPECT_TRUE(box->isHidden());
    EXPECT_FALSE(c.Timer1->isActive());
    EXPECT_EQ(c.Timer1->interval(), 400);
    EXPECT_FALSE(c.Timer2->isActive());
    EXPECT_EQ(c.Timer2->interval(), 2000);
    EXPECT_FALSE(c.Timer3->isActive()); // armed by start(), after the creation steps
    EXPECT_TRUE(c.Timer3->isSingleShot());
    EXPECT_EQ(c.Timer3->interval(), 2000);
    // -1 means no radio item is selected yet.
    EXPECT_EQ(w.radioIndex(c.RadioGroup1), -1);
    EXPECT_EQ(AppTitle::get(), QStringLiteral("Zelbor 20plus"));
    // Building the window showed no modal box.
    EXPECT_TRUE(m_boxes.seen().empty());
}

TEST_F(MainWindowTest, StartPreparesTheFields)
{
    TFormPalms& w = window();
    const Controls c(w);
    // start() replaces the title SetUp set.
    EXPECT_EQ(AppTitle::get(), QStringLiteral("Interface Zelbor Tablet"));

    // Starting values after the creation handler.
    EXPECT_EQ(c.Edit22->text(), QStringLiteral("7"));
    // Edit22 and Edit28 get 7 and 8, the address fields keep their design texts and the five port
    // path fields are emptied.
    EXPECT_EQ(c.Edit28->text(), QStringLiteral("8"));
    EXPECT_EQ(c.Edit23->text(), QStringLiteral("Edit23"));
    EXPECT_EQ(c.Edit27->text(), QStringLiteral("Edit27"));
    for (QLineEdit* port : { c.Edit29, c.Edit30, c.Edit31, c.Edit32, c.Edit33 })
        EXPECT_EQ(port->text(), QString());
    EXPECT_FALSE(c.CheckBox1->isChecked());
    EXPECT_TRUE(c.Panel1->isHidden());
    for (QGroupBox* box : c.addressBoxes)
        EXPECT_TRUE(box->isHidden());
    EXPECT_FALSE(c.Timer1->isActive());
    EXPECT_EQ(c.Timer1->interval(), 400);
    EXPECT_FALSE(c.Timer2->isActive());
    EXPECT_EQ(c.Timer2->interval(), 2000);
    // Unlike the unstarted window, Timer3 is now armed.
    EXPECT_TRUE(c.Timer3->isActive());
    EXPECT_TRUE(c.Timer3->isSingleShot());
    EXPECT_EQ(c.Timer3->interval(), 2000);
    EXPECT_EQ(w.radioIndex(c.RadioGroup1), -1);
    EXPECT_TRUE(m_boxes.seen().empty());
}

// The designed layout places every control at fixed coordinates: no caption
// may be cut off, with the program's style and fonts applied.
TEST_F(MainWindowLayoutTest, EveryCaptionShowsWhole)
{
    // The application-wide sheet, font and palette are saved so applying the program's style here
    // does not leak into later tests.
    const QString sheet = qApp->styleSheet();
    const QFont font = QApplication::font();
    const QPalette palette = QApplication::palette();
    AquaLightSlate::apply(*qApp);
    {
        // Built in its own scope so it is gone before the style is restored. Each label and button
        // must be at least its size hint in both directions, or its text would be cut.
        TFormPalms w;
        for (const QLabel* label : w.findChildren<QLabel*>()) {
            EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
            EXPECT_GE(label->height(), label->sizeHint().height()) << label->text().toStdString();
        }
        for (const QAbstractButton* button : w.findChildren<QAbstractButton*>()) {
            EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
            EXPECT_GE(button->height(), button->sizeHint().height()) << button->text().toStdString();
        }
    }
    // Restores the three application-wide settings saved above.
    qApp->setStyleSheet(sheet);
    QApplication::setFont(font);
    QApplication::setPalette(palette);
}

// The window wears the program's style with its designed fonts (or their
// stand-ins): the style sheet must not swallow them.
TEST_F(MainWindowLayoutTest, StyleKeepsTheDesignedFonts)
{
    const QString sheet = qApp->styleSheet();
    const QFont font = QApplication::font();
    const QPalette palette = QApplication::palette();
    AquaLightSlate::apply(*qApp);
    {
        TFormPalms w;
        const Controls c(w);
        // Returns the label whose text matches exactly, or nullptr when none does.
        auto labelNamed = [&w](const char* text) {
            for (QLabel* label : w.findChildren<QLabel*>()) {
                if (label->text() == QString::fromUtf8(text))
                    return label;
            }
            return static_cast<QLabel*>(nullptr);
        };
        QLabel* title = labelNamed("Zelbor 20plus Mobile (Interface)");
        QLabel* banner = labelNamed("Interface de Gerenciamento");
        QLabel* caption = labelNamed("Impressora Fechar Cupom");
        ASSERT_TRUE(title && banner && caption);
        // QFontInfo reports the font actually resolved under the style sheet, not the one
        // requested.
        EXPECT_EQ(QFontInfo(title->font()).pixelSize(), 24);
        EXPECT_TRUE(title->font().bold());
        EXPECT_EQ(QFontInfo(banner->font()).pixelSize(), 19);
        EXPECT_TRUE(banner->font().bold());
        EXPECT_EQ(QFontInfo(caption->font()).pixelSize(), 11);
        EXPECT_EQ(QFontInfo(c.Edit22->font()).pixelSize(), 11);
        // Every caption fits beside or above its control inside the window.
        EXPECT_LE(banner->geometry().right(), 418);
        EXPECT_LE(labelNamed("controla e gerencia a comunicação")->geometry().right(), 418);
        EXPECT_LE(caption->geometry().right(), 595);
        // Confirms the style sheet really was applied, so the font checks above were made under
        // it.
        EXPECT_FALSE(qApp->styleSheet().isEmpty());
    }
    qApp->setStyleSheet(sheet);
    QApplication::setFont(font);
    QApplication::setPalette(palette);
}

TEST_F(MainWindowTest, DestinationListsHoldThePrintersThenTheFixedWords)
{
    TFormPalms& w = window();
    // The system's printers head every list, so the expectation is built from whatever printers
    // this machine has.
    const QStringList printers = QPrinterInfo::availablePrinterNames();
    const QStringList bill = printers + QStringList { "Informar Porta", "Nao Imprimir", "Visualizar" };
    const QStringList kitchen
        = printers + QStringList { "Informar Porta", "Monitor Cozinha", "Nao Imprimir", "Visualizar" };
    // Box 1 gets the shorter list without "Monitor Cozinha"; boxes 2 to 5 the longer one. Each
    // stays editable with no entry selected and empty text.
    for (int i = 0; i < 5; ++i) {
        QComboBox* box = w.destinationBox(i + 1);
        QStringList items;
        for (int j = 0; j < box->count(); ++j)
            items.append(box->itemText(j));
        EXPECT_EQ(items, i == 0 ? bill : kitchen) << "box " << i + 1;
        EXPECT_TRUE(box->isEditable());
        EXPECT_EQ(box->currentIndex(), -1);
        EXPECT_EQ(box->currentText(), QString());
    }
}

TEST_F(MainWindowTest, FirstSaveWithoutSettingsFileWritesTheStartingFields)
{
    TFormPalms& w = window();
    // No settings file exists, so the click saves the fields just as start() left them.
    w.Button3Click();

    // The file has 19 lines: 0 ComboBox1, 1 ComboBox2, 2 and 3 the feed from Edit22, 4 to 6
    // ComboBox3 to ComboBox5, 7 "S" or "N" for CheckBox1, 8 to 12 Edit23 to Edit27, 13 Edit28, 14
    // to 18 the port paths Edit29 to Edit33.
    EXPECT_EQ(fileLines(settingsFile("ImpPalm.INI")),
        (QStringList { "", "", "7", "7", "", "", "", "N", "Edit23", "Edit24", "Edit25", "Edit26", "Edit27",
            "8", "", "", "", "", "" }));
    ASSERT_EQ(m_boxes.seen().size(), 1u);
    // The confirmation is a plain box titled with the title start() set.
    EXPECT_EQ(m_boxes.seen()[0].text, QStringLiteral("   Configuração Gravada ....     "));
    EXPECT_EQ(m_boxes.seen()[0].title, QStringLiteral("Interface Zelbor Tablet"));
    EXPECT_EQ(m_boxes.seen()[0].icon, QMessageBox::NoIcon);
}

TEST_F(MainWindowLayoutTest, SaveValidatesOnlyTheFeedLinesAndKeepsBlanks)
{
    // An unstarted window, so the file lands in the temporary folder.
    TFormPalms& w = window();
    const Controls c(w);
    c.ComboBox1->setEditText(QStringLiteral(" Caixa "));
    c.ComboBox4->setEditText(QStringLiteral("Monitor Cozinha"));
    c.Edit22->setText(QStringLiteral("abc"));
    c.Edit28->setText(QStringLiteral("abc"));
    c.Edit31->setText(QStringLiteral("  /dev/usb/lp0"));
    c.CheckBox1->setChecked(true);
    w.Button3Click();

    const QStringList lines = fileLines(settingsFile("ImpPalm.INI"));
    ASSERT_EQ(lines.size(), 19);
    EXPECT_EQ(lines[0], QStringLiteral(" Caixa "));
    EXPECT_EQ(lines[2], QStringLiteral("7"));
    EXPECT_EQ(lines[3], QStringLiteral("7"));
    EXPECT_EQ(lines[5], QStringLiteral("Monitor Cozinha"));
    EXPECT_EQ(lines[7], QStringLiteral("S"));
    EXPECT_EQ(lines[13], QStringLiteral("abc"));
    EXPECT_EQ(lines[16], QStringLiteral("  /dev/usb/lp0"));
    EXPECT_EQ(c.Edit22->text(), QStringLiteral("7"));
}

TEST_F(MainWindowTest, ShortSettingsFileLoadsMissingLinesAsEmpty)
{
    writeSettings("ImpPalm.INI",
        "Caixa\r\nVisualizar\r\n5\r\n9\r\nMonitor Cozinha\r\n"
        "Nao Imprimir\r\nInformar Porta\r\nS\r\n  10.0.0.5  \r\nPS2\r\n");
    TFormPalms& w = window();
    const Controls c(w);
    EXPECT_EQ(c.ComboBox1->currentText(), QStringLiteral("Caixa"));
    EXPECT_EQ(c.ComboBox2->currentText(), QStringLiteral("Visualizar"));
    EXPECT_EQ(c.Edit22->text(), QStringLiteral("9"));
    EXPECT_EQ(c.ComboBox3->currentText(), QStringLiteral("Monitor Cozinha"));
    EXPECT_EQ(c.ComboBox4->currentText(), QStringLiteral("Nao Imprimir"));
    EXPECT_EQ(c.ComboBox5->currentText(), QStringLiteral("Informar Porta"));
    EXPECT_TRUE(c.CheckBox1->isChecked());
    EXPECT_EQ(c.Edit23->text(), QStringLiteral("10.0.0.5"));
    EXPECT_EQ(c.Edit24->text(), QStringLiteral("PS2"));
    // Every field past the file's end is emptied, Edit28 included although start() had set it to
    // 8.
    for (QLineEdit* field :
        { c.Edit25, c.Edit26, c.Edit27, c.Edit28, c.Edit29, c.Edit30, c.Edit31, c.Edit32, c.Edit33 })
        EXPECT_EQ(field->text(), QString()) << field->objectName().toStdString();
    // The boxes show the text without selecting a list entry.
    EXPECT_EQ(c.ComboBox2->currentIndex(), -1);
    EXPECT_TRUE(m_boxes.seen().empty());
}

// Lines 2 and 3 go to the feed field only when they are whole numbers, line 3
// winning; line 7 ticks the box only when it is exactly "S".
TEST(MainWindowSettingsLines, FeedLinesAndGroupingSwitch)
{
    const struct {
        const char* line2;
        const char* line3;
        const char* line7;
        const char* feed;
        bool grouped;
    } cases[] = {
        { "5", "007", "S", "7", true },
        { "5", "12 ", "s", "5", false },
        { "x", "doze", "S ", "7", false },
        { "3", "", "N", "3", false },
        { "  4", "$10", " S", "16", false },
        { "-2", "+6", "S", "6", true },
    };
    // Set up by hand because each case needs a fresh window over one shared connection.
    testsupport::DatabasePair pair;
    testsupport::SettingsFolderGuard folder(pair.folder());
    MessageBoxes boxes;
    auto dbs = pair.connect();
    for (const auto& c : cases) {
        pair.writeFile("ImpPalm.INI",
            QByteArray("a\r\nb\r\n") + c.line2 + "\r\n" + c.line3 + "\r\nc\r\nd\r\ne\r\n" + c.line7 + "\r\n");
        // A new window per case, so each start() reads that case's file.
        TFormPalms w;
        w.start(*dbs);
        const Controls controls(w);
        EXPECT_EQ(controls.Edit22->text(), QString::fromLatin1(c.feed)) << c.line2 << " / " << c.line3;
        EXPECT_EQ(controls.CheckBox1->isChecked(), c.grouped) << "line 7 '" << c.line7 << "'";
    }
}

TEST_F(MainWindowLayoutTest, SavingIntoAnUnwritableFileShowsTheErrorInstead)
{
    // A folder where the file should be: it cannot be written.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("ImpPalm.INI")));
    TFormPalms& w = window();
    const Controls c(w);
    c.Edit22->setText(QStringLiteral("12"));
    // Edit22 holds a valid number, so the save reaches the write, which fails on the folder.
    w.Button3Click();

    ASSERT_EQ(m_boxes.seen().size(), 1u);
    EXPECT_TRUE(m_boxes.seen()[0].text.contains(QStringLiteral("ImpPalm.INI")))
        << m_boxes.seen()[0].text.toStdString();
    // A critical box naming the file replaces the confirmation, and the field keeps its text.
    EXPECT_EQ(m_boxes.seen()[0].icon, QMessageBox::Critical);
    EXPECT_EQ(c.Edit22->text(), QStringLiteral("12"));
}

TEST_F(MainWindowTest, LeavingABoxThatReadsInformarPortaShowsThePortPanel)
{
    showWindow();
    TFormPalms& w = window();
    const Controls c(w);
    // The window opens with its focus in the first box, which counts as entering it.
    EXPECT_EQ(QApplication::focusWidget(), c.ComboBox1);
    EXPECT_TRUE(c.Timer1->isActive());

    c.ComboBox2->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(c.ComboBox2, QStringLiteral("informar porta"));
    c.Edit22->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(c.ComboBox2->currentText(), QStringLiteral("informar porta")); // typed text kept as typed
    // Lower case does not count; the text must read exactly "Informar Porta".
    EXPECT_TRUE(c.Panel1->isHidden());

    c.ComboBox2->setFocus(Qt::TabFocusReason);
    c.ComboBox2->setEditText(QStringLiteral("Informar Porta"));
    EXPECT_TRUE(c.Panel1->isHidden()); // only leaving the box shows it
    c.Edit22->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(c.Panel1->isHidden());

    // Choosing the list entry works the same way, and the confirm button hides it.
    w.Button3Click();
    EXPECT_TRUE(c.Panel1->isHidden());
    showWindow(); // active again after the saved message
    c.ComboBox5->setFocus(Qt::TabFocusReason);
    c.ComboBox5->setCurrentIndex(c.ComboBox5->findText(QStringLiteral("Informar Porta")));
    c.Edit22->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(c.Panel1->isHidden());
}

TEST_F(MainWindowLayoutTest, TextsBeginningWithCapitalPsShowTheirAddressBox)
{
    TFormPalms& w = window();
    const Controls c(w);
    c.Edit22->setFocus(); // the window opens with its focus outside the boxes
    showWindow();
    // No box has had focus yet, so Timer1 is idle; entering ComboBox1 starts it.
    EXPECT_FALSE(c.Timer1->isActive());
    c.ComboBox1->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(c.Timer1->isActive());

    c.ComboBox1->setEditText(QStringLiteral("PS1"));
    c.ComboBox3->setEditText(QStringLiteral("ps1"));
    c.ComboBox4->setEditText(QStringLiteral("Ps1"));
    c.ComboBox5->setEditText(QStringLiteral("PS"));
    QTest::qWait(500); // one Timer1 tick
    // Only a leading capital "PS" counts: "PS1" and "PS" show boxes 1 and 5, "ps1" and "Ps1" leave
    // 3 and 4 hidden, and untouched box 2 stays hidden.
    EXPECT_FALSE(c.GroupBox1->isHidden());
    EXPECT_TRUE(c.GroupBox2->isHidden());
    EXPECT_TRUE(c.GroupBox3->isHidden());
    EXPECT_TRUE(c.GroupBox4->isHidden());
    EXPECT_FALSE(c.GroupBox5->isHidden());

    // The boxes follow the text while Timer1 runs.
    c.ComboBox1->setEditText(QStringLiteral("Visualizar"));
    // Calls the tick handler directly instead of waiting for the timer.
    w.Timer1Timer();
    EXPECT_TRUE(c.GroupBox1->isHidden());

    // Saving stops Timer1 and hides every address box.
    w.Button3Click();
    EXPECT_FALSE(c.Timer1->isActive());
    EXPECT_TRUE(c.GroupBox5->isHidden());
}

TEST_F(MainWindowTest, FirstShowAgainstEmptySwitchTablesWritesN)
{
    // Finding both switch tables empty, the first show writes "N" into each and selects the second
    // radio item.
    showWindow();
    TFormPalms& w = window();
    const Controls c(w);
    EXPECT_EQ(switchRows("FECHAR"), QStringLiteral("N"));
    EXPECT_EQ(switchRows("PROMOCAO"), QStringLiteral("N"));
    EXPECT_EQ(w.radioIndex(c.RadioGroup1), 1);
    EXPECT_EQ(w.radioIndex(c.RadioGroup2), 1);
    EXPECT_TRUE(m_boxes.seen().empty());
}

TEST_F(MainWindowTest, ShowLoadsTheSwitchesAndClicksWriteThem)
{
    // Tables made and filled before the window exists, so its first show reads them.
    m_pair.execInterface(QStringLiteral("CREATE TABLE FECHAR (FECHAR VARCHAR(1))"));
    m_pair.execInterface(QStringLiteral("CREATE TABLE PROMOCAO (PROMOCAO VARCHAR(1))"));
    m_pair.execInterface(QStringLiteral("insert into FECHAR values ('S')"));
    m_pair.execInterface(QStringLiteral("insert into PROMOCAO values ('s')"));
    showWindow();
    TFormPalms& w = window();
    const Controls c(w);
    // FECHAR holds "S", so item 0 is selected; PROMOCAO's lower-case "s" selects item 1 and is
    // rewritten as "N".
    EXPECT_EQ(w.radioIndex(c.RadioGroup1), 0);
    EXPECT_EQ(w.radioIndex(c.RadioGroup2), 1); // only a capital S counts
    EXPECT_EQ(switchRows("FECHAR"), QStringLiteral("S"));
    EXPECT_EQ(switchRows("PROMOCAO"), QStringLiteral("N"));

    // Item0 writes "S" and Item1 writes "N" when clicked, as the clicks below show.
    auto* fechaConta = c.RadioGroup1->findChild<QRadioButton*>(QStringLiteral("RadioGroup1Item0"));
    auto* naoFecha = c.RadioGroup1->findChild<QRadioButton*>(QStringLiteral("RadioGroup1Item1"));
    auto* ativada = c.RadioGroup2->findChild<QRadioButton*>(QStringLiteral("RadioGroup2Item0"));
    ASSERT_TRUE(fechaConta && naoFecha && ativada);
    EXPECT_EQ(fechaConta->text(), QStringLiteral("Fecha conta"));
    EXPECT_EQ(naoFecha->text(), QStringLiteral("Nao fecha a conta"));

    QTest::mouseClick(naoFecha, Qt::LeftButton);
    EXPECT_EQ(switchRows("FECHAR"), QStringLiteral("N"));
    QTest::mouseClick(fechaConta, Qt::LeftButton);
    EXPECT_EQ(switchRows("FECHAR"), QStringLiteral("S"));
    QTest::mouseClick(ativada, Qt::LeftButton);
    EXPECT_EQ(switchRows("PROMOCAO"), QStringLiteral("S"));

    // A click on the item already selected writes nothing.
    m_pair.execInterface(QStringLiteral("update FECHAR set FECHAR = 'X'"));
    QTest::mouseClick(fechaConta, Qt::LeftButton);
    // The planted "X" survives, so no write happened.
    EXPECT_EQ(switchRows("FECHAR"), QStringLiteral("X"));
    EXPECT_TRUE(m_boxes.seen().empty());
}

TEST_F(MainWindowTest, MissingSwitchTableIsReportedAndTheWindowStillShows)
{
    TFormPalms& w = window();
    const Controls c(w);
    // Dropped after start() but before the first show, so the show handler meets the missing
    // table.
    m_pair.execInterface(QStringLiteral("DROP TABLE FECHAR"));
    showWindow();
    // Exactly one critical box, and the window is still shown.
    ASSERT_EQ(m_boxes.seen().size(), 1u);
    EXPECT_EQ(m_boxes.seen()[0].icon, QMessageBox::Critical);
    EXPECT_FALSE(m_boxes.seen()[0].text.isEmpty());
    EXPECT_TRUE(w.isVisible());
    // The rest of the show handler was skipped.
    EXPECT_EQ(w.radioIndex(c.RadioGroup2), -1);
    EXPECT_EQ(switchRows("PROMOCAO"), QString());

    // A click that cannot be written is reported, not fatal.
    auto* naoFecha = c.RadioGroup1->findChild<QRadioButton*>(QStringLiteral("RadioGroup1Item1"));
    // The click's write fails too and adds a second box instead of ending the test.
    QTest::mouseClick(naoFecha, Qt::LeftButton);
    EXPECT_EQ(m_boxes.seen().size(), 2u);
}

TEST_F(MainWindowLayoutTest, LiveSettingsReadTheFieldsAsTheyStand)
{
    TFormPalms& w = window();
    const Controls c(w);
    // The window is also a LiveSettings; its readers return the current field texts unchecked, so
    // "x3" comes back as typed.
    const LiveSettings& live = w;
    for (int box = 1; box <= 5; ++box)
        w.destinationBox(box)->setEditText(QStringLiteral("dest %1").arg(box));
    c.Edit22->setText(QStringLiteral("x3"));
    QLineEdit* ports[] = { c.Edit29, c.Edit30, c.Edit31, c.Edit32, c.Edit33 };
    // Slot i reads Edit29 plus i, paired through this five-element array.
    for (int slot = 0; slot < 5; ++slot)
        ports[slot]->setText(QStringLiteral("/srv/imp%1.txt").arg(slot));

    for (int box = 1; box <= 5; ++box)
        EXPECT_EQ(live.destinationText(box), QStringLiteral("dest %1").arg(box));
    EXPECT_EQ(live.feedLinesText(), QStringLiteral("x3"));
    for (int slot = 0; slot < 5; ++slot)
        EXPECT_EQ(live.portPath(slot), QStringLiteral("/srv/imp%1.txt").arg(slot));
}

TEST_F(MainWindowLayoutTest, FailedOutputsCollectUntilDismissed)
{
    TFormPalms& w = window();
    // The window is also a RelayNotices; each record holds a time, two texts, a number, a port
    // path that may be empty, and a message.
    RelayNotices& notices = w;
    const QDateTime when(QDate(2024, 3, 5), QTime(12, 30, 15));
    notices.outputFailed({ when, QStringLiteral("000012"), QStringLiteral("Ana"), 2,
        QStringLiteral("/dev/lp9"), QStringLiteral("cannot open") });
    notices.outputFailed(
        { when, QStringLiteral("000013"), QStringLiteral("Rui"), 0, QString(), QStringLiteral("x") });
    // Failures collect in a non-modal list, so no modal widget waits on the operator.
    EXPECT_TRUE(w.noticesShown());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr); // nothing blocks
    ASSERT_EQ(w.noticeLines().size(), 2);
    const QString first = w.noticeLines()[0];
    // Each line shows the time stamp as day/month/year with seconds, beside every other field of
    // its record.
    for (const char* part : { "05/03/2024 12:30:15", "000012", "Ana", "2", "/dev/lp9", "cannot open" })
        EXPECT_TRUE(first.contains(QString::fromUtf8(part))) << part << " in " << first.toStdString();

    auto* dismiss = w.findChild<QPushButton*>(QStringLiteral("NoticeDismiss"));
    ASSERT_NE(dismiss, nullptr);
    EXPECT_EQ(dismiss->text(), QStringLiteral("Dispensar"));
    // Dismissing empties the list as well as hiding it.
    dismiss->click();
    EXPECT_FALSE(w.noticesShown());
    EXPECT_TRUE(w.noticeLines().isEmpty());
}

TEST_F(MainWindowTest, CycleErrorsShareOneNonModalBox)
{
    TFormPalms& w = window();
    // A failed cycle opens a non-modal box owned by the window, titled with the started window's
    // title.
    w.cycleFailed(QStringLiteral("connection lost"));
    QMessageBox* box = w.cycleErrorBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_FALSE(box->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Interface Zelbor Tablet"));
    // The operator reads Portuguese; the server's own words are the details.
    EXPECT_TRUE(box->text().contains(QStringLiteral("A conexão com o banco de dados caiu.")))
        << box->text().toStdString();
    EXPECT_FALSE(box->text().contains(QLatin1String("connection lost")));
    EXPECT_EQ(box->detailedText(), QStringLiteral("connection lost"));
    const QString shown = box->text();

    // The same error again reuses the box and leaves its text unchanged.
    w.cycleFailed(QStringLiteral("connection lost"));
    EXPECT_EQ(w.cycleErrorBox(), box);
    EXPECT_EQ(box->text(), shown);

    // A different error rewrites the text in the same box and puts the raw message in the details;
    // the window still owns just one message box.
    w.cycleFailed(QStringLiteral("Dynamic SQL Error\nTable unknown\nMESA"));
    EXPECT_EQ(w.cycleErrorBox(), box);
    EXPECT_TRUE(box->text().contains(QStringLiteral("não tem uma tabela"))) << box->text().toStdString();
    EXPECT_EQ(box->detailedText(), QStringLiteral("Dynamic SQL Error\nTable unknown\nMESA"));
    EXPECT_EQ(w.findChildren<QMessageBox*>().size(), 1);
    // The time of the error is shown with it.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d")).match(box->text()).hasMatch());
}

TEST_F(MainWindowLayoutTest, RelayTimerRunsTheCycleAndGoesOnAfterAnError)
{
    TFormPalms& w = window();
    const Controls c(w);
    int cycles = 0;
    bool timerOffDuringCycle = false;
    // setRelayCycle replaces the work Timer2 runs, so the timers are tested without a database.
    w.setRelayCycle([&] {
        ++cycles;
        timerOffDuringCycle = !c.Timer2->isActive();
    });
    // The single-shot Timer3 hands over to Timer2.
    w.Timer3Timer();
    EXPECT_FALSE(c.Timer3->isActive());
    EXPECT_TRUE(c.Timer2->isActive());

    // Timer2 is stopped while the cycle runs and running again afterwards.
    w.Timer2Timer();
    EXPECT_EQ(cycles, 1);
    EXPECT_TRUE(timerOffDuringCycle);
    EXPECT_TRUE(c.Timer2->isActive());

    // An error is shown in one box and relaying goes on: the next cycle
    // runs two seconds later, and a repeated error does not stack boxes.
    w.setRelayCycle([&] {
        ++cycles;
        throw std::runtime_error("statement failed");
    });
    // The tick handler catches the exception, shows it in the cycle error box with its message as
    // details, and restarts Timer2.
    w.Timer2Timer();
    EXPECT_TRUE(c.Timer2->isActive());
    ASSERT_NE(w.cycleErrorBox(), nullptr);
    EXPECT_EQ(w.cycleErrorBox()->detailedText(), QStringLiteral("statement failed"));
    QMessageBox* box = w.cycleErrorBox();
    w.Timer2Timer();
    // Three cycles ran, one clean and two throwing, and the second error reused the box.
    EXPECT_EQ(cycles, 3);
    EXPECT_TRUE(c.Timer2->isActive());
    EXPECT_EQ(w.cycleErrorBox(), box);
}

// Without start() the window reads and writes no switch: showing it and
// clicking a radio item touch no database and report nothing.
TEST_F(MainWindowLayoutTest, AnUnstartedWindowLeavesTheSwitchesAlone)
{
    showWindow();
    TFormPalms& w = window();
    const Controls c(w);
    EXPECT_EQ(w.radioIndex(c.RadioGroup1), -1);
    EXPECT_EQ(w.radioIndex(c.RadioGroup2), -1);
    auto* naoFecha = c.RadioGroup1->findChild<QRadioButton*>(QStringLiteral("RadioGroup1Item1"));
    ASSERT_NE(naoFecha, nullptr);
    // The click only moves the selection from -1 to 1.
    QTest::mouseClick(naoFecha, Qt::LeftButton);
    EXPECT_EQ(w.radioIndex(c.RadioGroup1), 1);
    EXPECT_FALSE(c.Timer3->isActive());
    EXPECT_TRUE(m_boxes.seen().empty());
}

TEST_F(MainWindowLayoutTest, BoxesAndSlotsOutsideTheDesignReadAsNothing)
{
    TFormPalms& w = window();
    const Controls c(w);
    const LiveSettings& live = w;
    EXPECT_EQ(w.destinationBox(1), c.ComboBox1);
    EXPECT_EQ(w.destinationBox(5), c.ComboBox5);
    // Box numbers are 1-based: 0, -1 and one past kBoxCount give no box and empty text.
    for (int box : { 0, PrinterSlots::kBoxCount + 1, -1 }) {
        EXPECT_EQ(w.destinationBox(box), nullptr) << box;
        EXPECT_EQ(live.destinationText(box), QString()) << box;
    }
    // Slot 5 prints through the boxes and port paths of slots 1 and 2 and
    // has no port path field of its own.
    for (int slot : { -1, 5, PrinterSlots::kSlotCount })
        EXPECT_EQ(live.portPath(slot), QString()) << slot;
    EXPECT_EQ(live.portPath(0), QStringLiteral("Edit29")); // the design text until start
}

// The window finds the printer slots' controls by the names the table gives:
// the form must have each, of the kind the table says.
TEST_F(MainWindowLayoutTest, TheFormHasEveryControlThePrinterSlotsTableNames)
{
    TFormPalms& w = window();
    // Lists the names from the slots table the form lacks; empty means the form has them all.
    EXPECT_EQ(w.missingSlotControls(), QStringList());
    for (int box = 1; box <= PrinterSlots::kBoxCount; ++box) {
        ASSERT_NE(w.destinationBox(box), nullptr) << box;
        // Box n is the control the table names for box n.
        EXPECT_EQ(w.destinationBox(box)->objectName(), QLatin1String(PrinterSlots::box(box).comboBox));
    }
}

// A control gone from the form (a form behind the table) is skipped: the
// address boxes are refreshed and hidden, the fields shown and saved, and the
// line of the missing control keeps what the file held instead of being
// blanked.
TEST_F(MainWindowTest, AControlGoneFromTheFormIsSkippedAndItsLineKept)
{
    // A full 19-line file, so every line has a known value to keep or replace.
    writeSettings("ImpPalm.INI",
        "Caixa\r\nCozinha\r\n7\r\n7\r\nBar\r\nCopa\r\nFria\r\nN\r\n"
        "a0\r\na1\r\na2\r\na3\r\na4\r\n8\r\np0\r\np1\r\np2\r\np3\r\np4\r\n");
    TFormPalms& w = window();
    const Controls c(w);
    // Deleting a child removes it from the window, so name lookups no longer find it; c's pointers
    // to GroupBox3, Edit25 and Edit31 dangle and are not used again.
    delete c.GroupBox3; // with Edit25 in it
    delete c.Edit31;
    const LiveSettings& live = w;
    // Slot 2 read the deleted Edit31, so it reads empty; slot 3 still reads Edit32, loaded as
    // "p3".
    EXPECT_EQ(live.portPath(2), QString());
    EXPECT_EQ(live.portPath(3), QStringLiteral("p3"));

    c.ComboBox3->setEditText(QStringLiteral("PS3"));
    c.ComboBox2->setEditText(QStringLiteral("PS2"));
    // The tick shows GroupBox2 for "PS2" and goes past "PS3", whose box is gone.
    w.Timer1Timer();
    EXPECT_FALSE(c.GroupBox2->isHidden());
    // The typed box texts survive the refresh, since "PS2" and "PS3" reach the file.
    w.refreshPrinters();
    c.Edit30->setText(QStringLiteral("novo p1"));
    w.Button3Click();

    EXPECT_EQ(fileLines(settingsFile("ImpPalm.INI")),
        (QStringList { "Caixa", "PS2", "7", "7", "PS3", "Copa", "Fria", "N", "a0", "a1", "a2", "a3", "a4",
            "8", "p0", "novo p1", "p2", "p3", "p4" }));
    EXPECT_TRUE(c.GroupBox2->isHidden());
}

TEST_F(MainWindowTest, EstablishmentNameIsLineZeroOfItsFileAsRead)
{
    writeSettings("empresa.INI", "  Bar do Z\xe9  \r\nRua 1\r\n");
    EXPECT_EQ(window().establishmentName(), QStringLiteral("  Bar do Zé  "));
}

TEST_F(MainWindowTest, EstablishmentNameIsEmptyWithoutItsFile)
{
    // The fresh folder has no empresa.INI, giving an empty name.
    EXPECT_EQ(window().establishmentName(), QString());
}

TEST_F(MainWindowLayoutTest, FecharClosesTheWindow)
{
    showWindow();
    TFormPalms& w = window();
    const Controls c(w);
    // Clicking the close button hides the window.
    c.BitBtn1->click();
    EXPECT_FALSE(w.isVisible());
}

} // namespace
