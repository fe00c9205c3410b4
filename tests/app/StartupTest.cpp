#include <sys/stat.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/AppTitle.h"
#include "app/ConnectionErrorDialog.h"
#include "app/MainWindow.h"
#include "db/Databases.h"
#include "support/TestDatabases.h"

namespace {

// Deals with the modal windows of start-up as they come: the connection error
// dialog (answered by a chosen button, after a chosen time) and message boxes
// (answered with OK). Keeps what each one said.
class ModalAnswers {
public:
    explicit ModalAnswers(
        std::function<void(TFormErro&)> answer = [](TFormErro& d) { d.Button2->click(); },
        int dialogDelayMs = 0)
        : m_answer(std::move(answer))
        , m_delay(dialogDelayMs)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }

    QStringList dialogLines; // Label2 of each connection error dialog shown
    QStringList messages; // text of each message box
    std::vector<bool> relayOnInDialog; // whether Timer2 ran while a dialog was open
    TFormPalms* window = nullptr;

private:
    void poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<TFormErro*>(modal)) {
            if (dialog != m_current) {
                m_current = dialog;
                m_since.start();
                dialogLines.append(dialog->Label2->text());
            }
            if (m_since.elapsed() >= m_delay) {
                m_current = nullptr;
                m_answer(*dialog);
            }
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            messages.append(box->text());
            box->done(QMessageBox::Ok);
        }
    }

    QTimer m_timer;
    std::function<void(TFormErro&)> m_answer;
    int m_delay;
    TFormErro* m_current = nullptr;
    QElapsedTimer m_since;
};

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TFormErro::clearTerminationRequest();
        AppTitle::set(QStringLiteral("Zelbor 20plus"));
    }
    void TearDown() override { TFormErro::clearTerminationRequest(); }

    // The interface database open, the suite connection closed and aimed at
    // the pair, as the program has them when the window is built.
    std::unique_ptr<Databases> interfaceOnly(testsupport::DatabasePair& pair)
    {
        auto dbs = std::make_unique<Databases>();
        pair.aim(*dbs);
        dbs->LogonP.open();
        return dbs;
    }
};

// A control of the window by its design name.
template <typename T = QLineEdit> T* control(const TFormPalms& w, const char* name)
{
    T* child = w.findChild<T*>(QString::fromLatin1(name));
    if (!child)
        throw std::runtime_error(std::string("no control named ") + name);
    return child;
}

QTimer* timer(const TFormPalms& w, const char* name)
{
    return control<QTimer>(w, name);
}

bool allCreationStepsRan(TFormPalms& w)
{
    return AppTitle::get() == QStringLiteral("Interface Zelbor Tablet")
        && control<QComboBox>(w, "ComboBox1")->count() > 0
        && control(w, "Edit22")->text() == QStringLiteral("7")
        && control(w, "Edit28")->text() == QStringLiteral("8") && control(w, "Edit29")->text().isEmpty();
}

TEST_F(StartupTest, NoServerAddressUsesTheLocalSuiteDatabaseSilently)
{
    testsupport::DatabasePair pair;
    testsupport::SettingsFolderGuard folder(pair.folder());
    auto dbs = interfaceOnly(pair);
    ModalAnswers answers;
    TFormPalms w;
    w.start(*dbs);

    EXPECT_TRUE(answers.dialogLines.isEmpty());
    EXPECT_TRUE(answers.messages.isEmpty());
    EXPECT_TRUE(dbs->Logon.isOpen());
    EXPECT_TRUE(allCreationStepsRan(w));
    // The switch tables were created.
    EXPECT_EQ(pair.interfaceRows(QStringLiteral("select * from rdb$relations where rdb$relation_name in "
                                                "('FECHAR', 'CONFIG', 'PROMOCAO')"))
                  .size(),
        3);
}

// Building the window opens nothing and arms nothing; start() runs the
// creation steps and then arms the start timer.
TEST_F(StartupTest, ConstructionOpensNothingUntilStart)
{
    testsupport::DatabasePair pair;
    testsupport::SettingsFolderGuard folder(pair.folder());
    pair.writeFile(QStringLiteral("SetupRede.Ini"), "127.0.0.9\r\n");
    auto dbs = interfaceOnly(pair);
    ModalAnswers answers;
    TFormPalms w;
    QTest::qWait(50);

    EXPECT_TRUE(answers.dialogLines.isEmpty());
    EXPECT_FALSE(dbs->Logon.isOpen());
    EXPECT_EQ(pair.interfaceRows(QStringLiteral("select * from rdb$relations where rdb$relation_name in "
                                                "('FECHAR', 'CONFIG', 'PROMOCAO')"))
                  .size(),
        0);
    EXPECT_EQ(AppTitle::get(), QStringLiteral("Zelbor 20plus"));
    EXPECT_FALSE(timer(w, "Timer3")->isActive());

    w.start(*dbs);
    EXPECT_EQ(answers.dialogLines.size(), 1);
    EXPECT_TRUE(dbs->Logon.isOpen());
    EXPECT_TRUE(allCreationStepsRan(w));
    EXPECT_TRUE(timer(w, "Timer3")->isActive());
}

TEST_F(StartupTest, NoSuiteDatabaseAndNoAddressLeavesTheSuiteClosedWithoutAMessage)
{
    testsupport::DatabasePair pair(testsupport::DatabasePair::Create::InterfaceOnly);
    testsupport::SettingsFolderGuard folder(pair.folder());
    auto dbs = interfaceOnly(pair);
    ModalAnswers answers;
    TFormPalms w;
    w.start(*dbs);

    EXPECT_TRUE(answers.dialogLines.isEmpty());
    EXPECT_TRUE(answers.messages.isEmpty());
    EXPECT_FALSE(dbs->Logon.isOpen());
    EXPECT_TRUE(allCreationStepsRan(w));
}

TEST_F(StartupTest, UnreachableServerShowsTheDialogOnceThenUsesTheLocalDatabase)
{
    testsupport::DatabasePair pair;
    testsupport::SettingsFolderGuard folder(pair.folder());
    pair.writeFile(QStringLiteral("SetupRede.Ini"), "127.0.0.9\r\n");
    auto dbs = interfaceOnly(pair);
    ModalAnswers answers;
    TFormPalms w;
    w.start(*dbs);

    EXPECT_EQ(answers.dialogLines, QStringList { QStringLiteral("IP do servidor : 127.0.0.9") });
    EXPECT_TRUE(answers.messages.isEmpty());
    EXPECT_TRUE(dbs->Logon.isOpen());
    EXPECT_FALSE(dbs->Logon.database().contains(QStringLiteral("127.0.0.9")));
    EXPECT_TRUE(allCreationStepsRan(w));
    EXPECT_FALSE(TFormErro::terminationRequested());
}

// Unattended: nobody answers the dialog. The suite database at the server
// appears (the server came up after the PC) and start-up goes on by itself
// with it; the panel names it.
TEST_F(StartupTest, ServerThatComesBackIsUsedWithoutAnyAnswer)
{
    testsupport::DatabasePair pair(testsupport::DatabasePair::Create::InterfaceOnly);
    testsupport::SettingsFolderGuard folder(pair.folder());
    pair.writeFile(QStringLiteral("SetupRede.Ini"), "127.0.0.1\r\n");
    auto dbs = interfaceOnly(pair);
    dbs->Logon.setHost(QString()); // as the program has it: the address is in the name
    ModalAnswers answers([](TFormErro& d) { d.Button2->click(); }, 60000); // not answered in time
    QTimer::singleShot(
        1500, [&pair] { testsupport::createDatabase(pair.suitePath(), testsupport::suiteSchema()); });
    QElapsedTimer took;
    took.start();
    {
        TFormPalms w;
        w.start(*dbs);
        EXPECT_LT(took.elapsed(), 30000);
        EXPECT_EQ(answers.dialogLines, QStringList { QStringLiteral("IP do servidor : 127.0.0.1") });
        EXPECT_TRUE(answers.messages.isEmpty());
        ASSERT_TRUE(dbs->Logon.isOpen());
        EXPECT_EQ(dbs->Logon.database(), QStringLiteral("127.0.0.1:") + pair.suitePath());
        EXPECT_TRUE(allCreationStepsRan(w));
        EXPECT_FALSE(w.suiteDatabaseIsFallback());
        EXPECT_EQ(w.suiteDatabaseText(), QStringLiteral("Banco Zelbor: servidor 127.0.0.1"));
    }
    dbs->Logon.close();
    testsupport::dropDatabase(pair.suitePath());
}

// After "Conectar" the panel says, in red, that the local suite database is
// in use.
TEST_F(StartupTest, TheLocalFallbackIsNamedInRed)
{
    testsupport::DatabasePair pair;
    testsupport::SettingsFolderGuard folder(pair.folder());
    pair.writeFile(QStringLiteral("SetupRede.Ini"), "127.0.0.9\r\n");
    auto dbs = interfaceOnly(pair);
    ModalAnswers answers;
    TFormPalms w;
    w.start(*dbs);
    EXPECT_TRUE(w.suiteDatabaseIsFallback());
    QLabel* label = w.findChild<QLabel*>(QStringLiteral("SuiteDatabaseLabel"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(
        w.suiteDatabaseText(), QStringLiteral("Banco Zelbor: LOCAL (servidor 127.0.0.9 não respondeu)"));
    EXPECT_TRUE(label->styleSheet().contains(QStringLiteral("#b00000"))) << label->styleSheet().toStdString();
    EXPECT_EQ(label->toolTip(), pair.suitePath());
}

TEST_F(StartupTest, RelayDoesNotStartWhileTheDialogIsOpen)
{
    testsupport::DatabasePair pair;
    testsupport::SettingsFolderGuard folder(pair.folder());
    pair.writeFile(QStringLiteral("SetupRede.Ini"), "127.0.0.9\r\n");
    auto dbs = interfaceOnly(pair);
    // The dialog stays open longer than the start timer's two seconds.
    ModalAnswers answers([](TFormErro& d) { d.Button2->click(); }, 2500);
    QElapsedTimer built;
    built.start();
    TFormPalms w;
    w.start(*dbs);
    ASSERT_GE(built.elapsed(), 2500);

    // The start timer counts from the end of the creation handler.
    EXPECT_FALSE(timer(w, "Timer2")->isActive());
    EXPECT_TRUE(timer(w, "Timer3")->isActive());
    int cycles = 0;
    w.setRelayCycle([&cycles] { ++cycles; });
    QTest::qWait(1500);
    EXPECT_FALSE(timer(w, "Timer2")->isActive());
    EXPECT_TRUE(QTest::qWaitFor([&] { return timer(w, "Timer2")->isActive(); }, 1500));
    EXPECT_FALSE(timer(w, "Timer3")->isActive());
    EXPECT_TRUE(QTest::qWaitFor([&] { return cycles == 1; }, 3000));
}

TEST_F(StartupTest, AbortarAsksToEndButStartUpFinishes)
{
    testsupport::DatabasePair pair;
    testsupport::SettingsFolderGuard folder(pair.folder());
    pair.writeFile(QStringLiteral("SetupRede.Ini"), "127.0.0.9\r\n");
    auto dbs = interfaceOnly(pair);
    ModalAnswers answers([](TFormErro& d) { d.Button1->click(); });
    TFormPalms w;
    w.start(*dbs);

    EXPECT_EQ(answers.dialogLines.size(), 1);
    EXPECT_TRUE(TFormErro::terminationRequested());
    EXPECT_TRUE(dbs->Logon.isOpen());
    EXPECT_TRUE(allCreationStepsRan(w));
}

TEST_F(StartupTest, FailedLocalFallbackSkipsTheRemainingCreationSteps)
{
    testsupport::DatabasePair pair(testsupport::DatabasePair::Create::InterfaceOnly);
    testsupport::SettingsFolderGuard folder(pair.folder());
    pair.writeFile(QStringLiteral("SetupRede.Ini"), "127.0.0.9\r\n");
    pair.writeFile(QStringLiteral("ImpPalm.INI"), "Caixa\r\n");
    auto dbs = interfaceOnly(pair);
    ModalAnswers answers;
    TFormPalms w;
    w.start(*dbs);

    EXPECT_EQ(answers.dialogLines.size(), 1);
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_FALSE(answers.messages[0].isEmpty());
    EXPECT_FALSE(dbs->Logon.isOpen());
    // Steps 3 to 7 did not run: design texts, no lists, the first title.
    EXPECT_EQ(AppTitle::get(), QStringLiteral("Zelbor 20plus"));
    EXPECT_EQ(control(w, "Edit29")->text(), QStringLiteral("Edit29"));
    EXPECT_EQ(control(w, "Edit33")->text(), QStringLiteral("Edit33"));
    EXPECT_EQ(control(w, "Edit22")->text(), QStringLiteral("Edit22"));
    EXPECT_EQ(control(w, "Edit28")->text(), QStringLiteral("Edit22"));
    EXPECT_EQ(control<QComboBox>(w, "ComboBox1")->count(), 0);
    EXPECT_EQ(control<QComboBox>(w, "ComboBox1")->currentText(), QString());
    EXPECT_EQ(
        pair.interfaceRows(QStringLiteral("select * from rdb$relations where rdb$relation_name = 'FECHAR'"))
            .size(),
        0);
    // The window comes up all the same, and the relay is armed.
    EXPECT_TRUE(timer(w, "Timer3")->isActive());
    w.show();
    EXPECT_TRUE(w.isVisible());
}

// After a start that stopped before the settings were loaded the fields hold
// their design texts: confirming must not write them over the settings file,
// and says why. (A window that was never started saves as usual.)
TEST_F(StartupTest, AfterAFailedStartConfirmRefusesToOverwriteTheSettingsFile)
{
    testsupport::DatabasePair pair(testsupport::DatabasePair::Create::InterfaceOnly);
    testsupport::SettingsFolderGuard folder(pair.folder());
    pair.writeFile(QStringLiteral("SetupRede.Ini"), "127.0.0.9\r\n");
    const QByteArray settings("Caixa\r\nCozinha\r\n5\r\n5\r\n");
    pair.writeFile(QStringLiteral("ImpPalm.INI"), settings);
    auto dbs = interfaceOnly(pair);
    ModalAnswers answers;
    TFormPalms w;
    w.start(*dbs);
    ASSERT_EQ(answers.messages.size(), 1); // the start-up error
    ASSERT_EQ(control(w, "Edit22")->text(), QStringLiteral("Edit22"));

    control<QPushButton>(w, "Button3")->click();
    ASSERT_EQ(answers.messages.size(), 2);
    EXPECT_TRUE(answers.messages[1].contains(QStringLiteral("não foram gravadas")))
        << answers.messages[1].toStdString();
    EXPECT_TRUE(answers.messages[1].contains(QStringLiteral("ImpPalm.INI")));
    QFile file(pair.serverFolder().file(QStringLiteral("ImpPalm.INI")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), settings);
}

TEST_F(StartupTest, SwitchTablesAlreadyThereAreLeftAsTheyAre)
{
    testsupport::DatabasePair pair;
    testsupport::SettingsFolderGuard folder(pair.folder());
    pair.execInterface(QStringLiteral("CREATE TABLE FECHAR (FECHAR VARCHAR(1))"));
    pair.execInterface(QStringLiteral("insert into FECHAR values ('S')"));
    auto dbs = interfaceOnly(pair);
    ModalAnswers answers;
    TFormPalms w;
    w.start(*dbs);
    EXPECT_TRUE(answers.messages.isEmpty());
    const auto rows = pair.interfaceRows(QStringLiteral("select * from FECHAR"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value(QStringLiteral("FECHAR")).toString(), QStringLiteral("S"));
    EXPECT_EQ(pair.interfaceRows(QStringLiteral("select * from PROMOCAO")).size(), 0);
}

} // namespace

// Settings files that are not regular files, read at start-up, are refused
// without waiting on them and named in "Avisos"; start-up goes on with the
// documented defaults.
TEST_F(StartupTest, SettingsFilesRefusedAtStartAreNamedInTheNotices)
{
    testsupport::DatabasePair pair;
    testsupport::SettingsFolderGuard folder(pair.folder());
    const QString fifo = pair.folder() + QStringLiteral("/empresa.INI");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), pair.folder() + QStringLiteral("/SetupRede.Ini")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), pair.folder() + QStringLiteral("/ImpPalm.INI")));
    auto dbs = interfaceOnly(pair);
    ModalAnswers answers;
    TFormPalms w;
    QElapsedTimer clock;
    clock.start();
    w.start(*dbs);
    EXPECT_LT(clock.elapsed(), 20000);
    EXPECT_TRUE(dbs->Logon.isOpen());
    const QString notices = w.noticeLines().join(QLatin1Char('\n'));
    for (const char* name : { "empresa.INI", "SetupRede.Ini", "ImpPalm.INI" })
        EXPECT_TRUE(notices.contains(QString::fromLatin1(name), Qt::CaseInsensitive))
            << name << " in:\n" << notices.toStdString();
}
