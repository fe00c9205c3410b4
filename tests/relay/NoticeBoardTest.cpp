/*
 * Tests NoticeBoard, which keeps notices under three headings (output that did not arrive, print
 * jobs, refused settings). Its report methods return true only when a new line appears, so a
 * repeat returns false and adds to the line's count. When given a writer, the board logs notices
 * to a SupportLog, and restore rebuilds the day's board from those records. dismissAll hides what
 * is shown until something new arrives. The last test checks ItemText's quantity format.
 */
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "config/SupportLog.h"
#include "relay/ItemText.h"
#include "relay/NoticeBoard.h"
#include "relay/PendingItem.h"

namespace {

// reason can be changed so that two otherwise equal failures count as different notices.
OutputFailure failure(const QString& reason = QStringLiteral("a impressora Copa não existe"))
{
    OutputFailure f;
    f.when = QDateTime(QDate(2024, 5, 1), QTime(20, 10));
    f.tableKey = QStringLiteral("000012");
    f.waiter = QStringLiteral("Ana");
    f.slot = 2;
    f.destination = QStringLiteral("Copa");
    f.reason = reason;
    f.items = QStringList { QStringLiteral("2 x Chopp") };
    return f;
}

const QString kRefused = QStringLiteral("tamanho de fonte 300 (ImpPalm.INI, linha 14) recusado: usado 8");

} // namespace

// Each kind under its own heading: a refused setting is no order that did
// not arrive, and its repeats are times met, not attempts.
TEST(NoticeBoard, KindsUnderTheirHeadingsWithTheirOwnCounts)
{
    NoticeBoard board;
    const QDateTime at(QDate(2024, 5, 1), QTime(20, 11));
    // Settings are reported first, yet come out last, which shows the section order is fixed.
    EXPECT_TRUE(board.settingsProblem(kRefused, at));
    EXPECT_TRUE(board.outputFailed(failure()));
    EXPECT_FALSE(board.outputFailed(failure()));
    EXPECT_FALSE(board.settingsProblem(kRefused, at.addSecs(5)));
    EXPECT_TRUE(board.setJobs({ { QStringLiteral("job 1\x1fparada"), QStringLiteral("job line") } }));

    const QList<NoticeBoard::Group> groups = board.groups();
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups[0].section, NoticeBoard::Section::Output);
    EXPECT_TRUE(groups[0].heading.contains(QStringLiteral("não chegou")));
    ASSERT_EQ(groups[0].lines.size(), 1);
    // Output repeats are counted as attempts ("tentativas"), while settings repeats further down
    // are counted as times ("vezes").
    EXPECT_TRUE(groups[0].lines[0].contains(QStringLiteral("(2 tentativas)\n")));
    EXPECT_EQ(groups[1].section, NoticeBoard::Section::Jobs);
    EXPECT_EQ(groups[1].lines, QStringList { QStringLiteral("job line") });
    EXPECT_EQ(groups[2].section, NoticeBoard::Section::Settings);
    EXPECT_FALSE(groups[2].heading.contains(QStringLiteral("pedidos")));
    ASSERT_EQ(groups[2].lines.size(), 1);
    EXPECT_TRUE(groups[2].lines[0].endsWith(kRefused + QStringLiteral("  (2 vezes)")))
        << groups[2].lines[0].toStdString();
    EXPECT_FALSE(groups[2].lines[0].contains(QStringLiteral("tentativas")));
    // lines() gives one line per entry across all groups, in the same order.
    EXPECT_EQ(board.lines().size(), 3);
}

// A dismissed job stays off while the print system tells the same reason,
// comes back with another reason, and is forgotten once no longer told.
TEST(NoticeBoard, DismissedJobsStayOffUntilTheirReasonChanges)
{
    NoticeBoard board;
    const NoticeBoard::JobNotice paused { QStringLiteral("t1\x1fparada"), QStringLiteral("t1 parada") };
    // The literal is split because the c and a of "cancelado" are hex digits and would otherwise
    // become part of the \x1f escape.
    const NoticeBoard::JobNotice cancelled { QStringLiteral("t1\x1f"
                                                            "cancelado"),
        QStringLiteral("t1 cancelado") };
    EXPECT_TRUE(board.setJobs({ paused }));
    // Giving the same set again changes nothing and returns false.
    EXPECT_FALSE(board.setJobs({ paused }));
    EXPECT_FALSE(board.jobsChanged());
    board.dismissAll();
    EXPECT_TRUE(board.isEmpty());
    // After dismissal, the same job with the same reason stays hidden and returns false.
    EXPECT_FALSE(board.setJobs({ paused }));
    EXPECT_TRUE(board.isEmpty());
    EXPECT_TRUE(board.setJobs({ cancelled }));
    EXPECT_EQ(board.lines(), QStringList { QStringLiteral("t1 cancelado") });
    // An empty set forgets the job, so the same paused notice shows again afterwards.
    board.setJobs({});
    EXPECT_TRUE(board.jobsChanged());
    EXPECT_TRUE(board.setJobs({ paused })); // forgotten: told again
}

// The notices of the day come back after a restart from the log: those after
// the last dismissal, once each, and a repeat finds its line again.
TEST(NoticeBoard, NoticesOfTheDayReadBackFromTheLog)
{
    QTemporaryDir dir;
    SupportLog log(dir.path());
    // The board writes its records through this callback into the temporary log.
    auto write = [&log](const QString& kind, const QString& text) { log.write(kind, text); };
    {
        NoticeBoard before(write);
        before.outputFailed(failure(QStringLiteral("antiga")));
        before.dismissAll();
        before.outputFailed(failure());
        // The repeat only raises the count, so the record totals below stay at four and one.
        before.outputFailed(failure()); // a repeat is not logged again
        before.settingsProblem(kRefused, QDateTime::currentDateTime());
        before.setJobs({ { QStringLiteral("t1\x1fparada"), QStringLiteral("t1 parada\n    motivo: x") } });
        // A record of another kind is written to show that restore ignores it.
        log.write(LogKind::kCycle, QStringLiteral("falhou: connection lost"));
    }
    const QList<SupportLog::Record> records = log.records(QDate::currentDate());
    int notices = 0;
    int settings = 0;
    for (const SupportLog::Record& r : records) {
        notices += r.kind == LogKind::kNotice;
        settings += r.kind == LogKind::kSettings;
    }
    EXPECT_EQ(notices, 4);
    EXPECT_EQ(settings, 1);

    NoticeBoard after(write);
    after.restore(records);
    const QStringList lines = after.lines();
    // Only what came after the dismissal comes back, one line per entry, so "antiga" is absent.
    ASSERT_EQ(lines.size(), 3) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(lines.join(QLatin1Char('|')).contains(QStringLiteral("antiga")));
    EXPECT_TRUE(lines[0].contains(QStringLiteral("motivo: a impressora Copa não existe")));
    EXPECT_EQ(lines[1], QStringLiteral("t1 parada\n    motivo: x"));
    EXPECT_TRUE(lines[2].contains(kRefused));
    // A repeat after restore finds its restored line: it returns false and the count goes to two.
    EXPECT_FALSE(after.outputFailed(failure()));
    EXPECT_TRUE(after.lines()[0].contains(QStringLiteral("(2 tentativas)")));
}

// Quantities are written as the ticket writes them.
TEST(ItemText, QuantityWithTheRegionalSeparator)
{
    PendingItem item;
    // The surrounding blanks of nomep do not appear in the expected text.
    item.nomep = QStringLiteral(" Chopp 300ml  ");
    const struct {
        double quant;
        const char* text;
    } cases[] = { { 1.5, "1,5 x Chopp 300ml" }, { 2, "2 x Chopp 300ml" }, { 0.333, "0,33 x Chopp 300ml" } };
    for (const auto& c : cases) {
        item.quant = c.quant;
        EXPECT_EQ(ItemText(item, RegionalSettings::brazilian()), QString::fromUtf8(c.text));
    }
}
