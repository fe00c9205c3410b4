#include <QApplication>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "app/AppTitle.h"
#include "app/AquaLightSlate.h"
#include "app/HistoryDialog.h"
#include "app/MainWindow.h"
#include "app/ProblemsWindow.h"

namespace {

RelayProblem problem()
{
    RelayProblem p;
    p.entryId = 7;
    p.since = QDateTime(QDate(2024, 5, 1), QTime(20, 10));
    p.what = QStringLiteral("pedido");
    p.tableKey = QStringLiteral("000012");
    p.waiter = QStringLiteral("ANA MARIA");
    p.slot = 2;
    p.items = { QStringLiteral("2 x Chopp 300ml"), QStringLiteral("1 x Porção de fritas"),
        QStringLiteral("1 x Caipirinha de limão") };
    p.reason = QStringLiteral("a impressora Copa não existe no sistema de impressão (fila removida ou "
                              "renomeada); o pedido espera a próxima tentativa");
    p.failures = 12;
    p.nextTry = p.since.addSecs(60);
    return p;
}

} // namespace

// At the size it opens with, "Pendências" shows every column, "Dispensar"
// included, without scrolling.
TEST(ProblemsWindowSize, DispensarIsInViewAtTheOpeningSize)
{
    AquaLightSlate::apply(*qApp);
    ProblemsWindow window(nullptr);
    window.setProblems({ problem(), problem() });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* list = window.findChild<QTreeWidget*>(QStringLiteral("ProblemList"));
    ASSERT_NE(list, nullptr);
    QPushButton* dismiss = window.dismissButton(0);
    ASSERT_NE(dismiss, nullptr);
    const QRect inView = list->viewport()->rect();
    const QRect button(dismiss->mapTo(list->viewport(), QPoint(0, 0)), dismiss->size());
    EXPECT_TRUE(inView.contains(button)) << button.right() << " > " << inView.right();
    EXPECT_GE(dismiss->width(), dismiss->sizeHint().width());
    // Where the screen is wide enough, every column is in view.
    if (window.screen()->availableGeometry().width() >= 1280) {
        EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
    }
    // Scrolled to the far right, the button is still reachable at the left
    // edge's column once scrolled back; it is never cut at the opening size.
    EXPECT_EQ(list->horizontalScrollBar()->value(), 0);
}

// "Avisos" can be closed without dismissing: the notices stay listed.
TEST(NoticeWindow, FecharHidesItAndKeepsTheNotices)
{
    AppTitle::set(QStringLiteral("Zelbor 20plus"));
    TFormPalms window;
    window.settingsProblem(QStringLiteral("tamanho de fonte 300 fora do intervalo"));
    ASSERT_TRUE(window.noticesShown());
    QWidget* notices = window.findChild<QWidget*>(QStringLiteral("NoticeWindow"));
    ASSERT_NE(notices, nullptr);
    EXPECT_EQ(notices->windowTitle(), QStringLiteral("Avisos"));
    auto* close = notices->findChild<QPushButton*>(QStringLiteral("NoticeClose"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), QStringLiteral("Fechar"));
    close->click();
    EXPECT_FALSE(window.noticesShown());
    EXPECT_EQ(window.noticeLines().size(), 1);

    // The heading says what kind of notice it is; it cannot be selected.
    auto* list = notices->findChild<QListWidget*>(QStringLiteral("NoticeList"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), NoticeBoard::heading(NoticeBoard::Section::Settings));
    EXPECT_EQ(list->item(0)->flags(), Qt::NoItemFlags);
}

// The history writes quantities as the ticket does.
TEST(HistoryItems, QuantitiesWithTheRegionalSeparator)
{
    RelayJournal::Entry entry;
    entry.kind = RelayJournal::Kind::Kitchen;
    RelayJournal::Item item;
    item.row.quant = 1.5;
    item.row.nomep = QStringLiteral("Chopp");
    entry.items = { item };
    EXPECT_EQ(HistoryItemsText(entry, RegionalSettings::brazilian()), QStringLiteral("1,5 x Chopp"));
}
