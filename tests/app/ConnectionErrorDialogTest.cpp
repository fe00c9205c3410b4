/*
 * Checks the connection-error dialog TFormErro: its fixed texts, geometry and fonts, how the
 * optional note it is built with shows up in the address line or brings the hints panel into view,
 * how each button and the close box end its modal loop, and its retry mode, where a probe runs off
 * the window's thread until it reports the server back. The termination request is a static flag
 * shared by every dialog, so it is cleared around each test and before each case that reads it.
 */
#include <atomic>

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/ConnectionErrorDialog.h"

namespace {

class ConnectionErrorDialogTest : public ::testing::Test {
protected:
    void SetUp() override { TFormErro::clearTerminationRequest(); }
    void TearDown() override { TFormErro::clearTerminationRequest(); }
};

TEST_F(ConnectionErrorDialogTest, ShowsTheDesignedTextsAndTheFailedAddress)
{
    TFormErro dialog(QStringLiteral(" 192.168.0.10 "));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral(".: Problema da Conexão :."));
    EXPECT_EQ(dialog.size(), QSize(376, 201));
    EXPECT_TRUE(dialog.isModal());

    const struct {
        QLabel* label;
        const char* text;
        QPoint pos;
        int pixelSize;
    } labels[] = {
        { dialog.Label1, "Erro ao Conectar com o servidor", { 8, 16 }, 19 },
        { dialog.Label2, "IP do servidor :  192.168.0.10 ", { 8, 40 }, 19 },
        { dialog.Label4, "Verificar se o computador esta conectado a rede local ", { 8, 64 }, 13 },
        { dialog.Label3, "Se esse computador for o servidor click em Conectar", { 8, 96 }, 11 },
        { dialog.Label5, "Se for um terminal aborte e verifique as conexão /hub e tente novamente",
            { 8, 112 }, 11 },
    };
    for (const auto& l : labels) {
        EXPECT_EQ(l.label->text(), QString::fromUtf8(l.text));
        EXPECT_EQ(l.label->pos(), l.pos) << l.text;
        // QFontInfo reports the font actually resolved, so this checks the pixel size the label
        // gets, not only the one it asked for.
        EXPECT_EQ(QFontInfo(l.label->font()).pixelSize(), l.pixelSize) << l.text;
    }
    EXPECT_EQ(dialog.Button1->text(), QStringLiteral("Abortar"));
    EXPECT_EQ(dialog.Button1->geometry(), QRect(16, 144, 129, 33));
    EXPECT_EQ(dialog.Button2->text(), QStringLiteral("Conectar"));
    EXPECT_EQ(dialog.Button2->geometry(), QRect(224, 144, 129, 33));

    // The hints panel exists, out of view.
    ASSERT_NE(dialog.Panel1, nullptr);
    EXPECT_EQ(dialog.Panel1->size(), QSize(369, 193));
    // An x at or past the dialog's width places the panel wholly right of the visible area.
    EXPECT_GE(dialog.Panel1->x(), dialog.width());
}

TEST_F(ConnectionErrorDialogTest, WithoutANoteTheAddressLineEndsAfterTheColon)
{
    TFormErro dialog;
    EXPECT_EQ(dialog.Label2->text(), QStringLiteral("IP do servidor : "));
    EXPECT_GE(dialog.Panel1->x(), dialog.width());
}

TEST_F(ConnectionErrorDialogTest, TheNoteRedeBringsTheHintsIntoView)
{
    // Spaces around "REDE" still count as that note.
    TFormErro dialog(QStringLiteral("  REDE "));
    EXPECT_EQ(dialog.Panel1->x(), 0);
    QStringList hints;
    for (const QLabel* label : dialog.Panel1->findChildren<QLabel*>())
        hints.append(label->text());
    EXPECT_TRUE(hints.contains(QStringLiteral("Para configurar a sua Rede")));
    EXPECT_TRUE(hints.contains(QStringLiteral("para colocar o sistema em rede")));
    EXPECT_EQ(hints.size(), 7);
}

TEST_F(ConnectionErrorDialogTest, ButtonsAndCloseBoxEndTheModalLoop)
{
    const struct {
        const char* how;
        std::function<void(TFormErro&)> act;
        bool terminate;
    } cases[] = {
        { "Abortar", [](TFormErro& d) { d.Button1->click(); }, true },
        { "Conectar", [](TFormErro& d) { d.Button2->click(); }, false },
        { "close box", [](TFormErro& d) { d.close(); }, false },
    };
    for (const auto& c : cases) {
        // The "Abortar" case sets the flag, so without clearing it the two cases after it would
        // see true.
        TFormErro::clearTerminationRequest();
        TFormErro dialog(QStringLiteral("10.0.0.1"));
        bool acted = false;
        // Parented to the dialog, the shot fires inside exec()'s own loop, 50 ms after it starts.
        QTimer::singleShot(50, &dialog, [&] {
            acted = true;
            c.act(dialog);
        });
        QTimer watchdog;
        watchdog.setSingleShot(true);
        // A case that fails to close the dialog ends after 5 s with -1 instead of hanging the run;
        // -1 is the sign checked below.
        QObject::connect(&watchdog, &QTimer::timeout, &dialog, [&dialog] { dialog.done(-1); });
        watchdog.start(5000);
        const int result = dialog.exec();
        EXPECT_TRUE(acted) << c.how;
        EXPECT_NE(result, -1) << c.how << " did not close the dialog";
        EXPECT_FALSE(dialog.isVisible()) << c.how;
        EXPECT_EQ(TFormErro::terminationRequested(), c.terminate) << c.how;
    }
}

} // namespace

// Nobody answers the dialog: it asks the server again and again, off the
// window's thread, and closes by itself once it answers.
TEST_F(ConnectionErrorDialogTest, RetryClosesTheDialogWhenTheServerAnswers)
{
    TFormErro dialog(QStringLiteral("192.168.0.10"));
    std::atomic<int> probes { 0 };
    // The probe answers true only on its third call, 50 ms apart; the counter is atomic because
    // the probe runs off this thread.
    dialog.retry([&probes] { return ++probes >= 3; }, 50);
    EXPECT_TRUE(dialog.RetryLabel->isVisibleTo(&dialog));
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, &dialog, [&dialog] { dialog.done(-1); });
    watchdog.start(10000);
    const int result = dialog.exec();
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_TRUE(dialog.serverAnswered());
    EXPECT_EQ(probes.load(), 3);
    EXPECT_EQ(dialog.attempts(), 3);
    EXPECT_FALSE(TFormErro::terminationRequested());
}

// "Conectar" before the server answers: the local database, and a probe
// still under way changes nothing afterwards.
TEST_F(ConnectionErrorDialogTest, ConectarStopsTheRetry)
{
    TFormErro dialog(QStringLiteral("192.168.0.10"));
    std::atomic<bool> release { false };
    // The probe blocks until released, so it is still under way when "Conectar" is clicked at 300
    // ms.
    dialog.retry(
        [&release] {
            while (!release)
                QThread::msleep(5);
            return true;
        },
        20);
    QTimer::singleShot(300, &dialog, [&dialog] { dialog.Button2->click(); });
    dialog.exec();
    // The probe is released only after exec() returned, and the wait gives its true result time to
    // arrive: it must not mark the server answered.
    release = true;
    QTest::qWait(200);
    EXPECT_FALSE(dialog.serverAnswered());
}
