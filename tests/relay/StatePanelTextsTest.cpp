#include <gtest/gtest.h>

#include "relay/RelayStatus.h"
#include "relay/StatePanelTexts.h"

namespace {

const QDateTime kNine(QDate(2026, 12, 12), QTime(21, 0, 0));

} // namespace

// A stop is told once per error text, its recovery once with how long and
// how many cycles failed; the panel names the stop meanwhile.
TEST(RelayStatus, AStopIsToldOnceAndItsRecoveryOnce)
{
    RelayStatus status;
    EXPECT_TRUE(status.cycleFailed(QStringLiteral("connection lost"), QStringLiteral("O banco não responde."), kNine));
    EXPECT_FALSE(status.cycleFailed(
        QStringLiteral("connection lost"), QStringLiteral("O banco não responde."), kNine.addSecs(2)));
    EXPECT_TRUE(status.cycleFailed(QStringLiteral("shutdown"), QStringLiteral("O banco foi desligado."), kNine.addSecs(4)));
    EXPECT_EQ(status.stoppedSince(), kNine);
    EXPECT_EQ(status.failedCycles(), 3);
    const StatePanelTexts stopped = StatePanelTextsOf(status, {});
    EXPECT_TRUE(stopped.state.state.contains(QStringLiteral("O banco foi desligado."))) << stopped.state.state.toStdString();

    EXPECT_EQ(status.cycleSucceeded(kNine.addSecs(6)),
        QStringLiteral("voltou a funcionar; parado desde 12/12/2026 21:00:00, 3 ciclos com falha"));
    EXPECT_FALSE(status.stopped());
    EXPECT_EQ(status.runningSince(), kNine.addSecs(6));
    EXPECT_TRUE(status.cycleSucceeded(kNine.addSecs(8)).isEmpty());
    EXPECT_EQ(status.runningSince(), kNine.addSecs(6));
}

// Nothing that stands reads as "nenhuma": problems, hidden ones still
// failing and print jobs that have not printed are each counted, in the
// alarm colour, and the buttons carry their counts.
TEST(StatePanelTexts, WhatStandsIsCountedAndRed)
{
    RelayStatus status;
    status.cycleSucceeded(kNine);
    status.cycleEnded(kNine, 1250);
    struct Case {
        const char* what;
        int problems, hidden, jobs, notices;
        const char* line;
        bool alarm;
        const char* problemsButton;
        const char* noticesButton;
    };
    const Case cases[] = {
        { "all clear", 0, 0, 0, 0, "Pendências do envio: nenhuma", false, "Pendências", "Avisos" },
        { "set aside", 2, 0, 0, 1, "Pendências do envio: 2", true, "Pendências (2)", "Avisos (1)" },
        { "hidden, still failing", 0, 1, 0, 0, "Pendências do envio: nenhuma; ocultas ainda falhando: 1", true,
            "Pendências", "Avisos" },
        { "jobs not printed", 0, 0, 3, 3, "Pendências do envio: nenhuma; impressões não concluídas: 3", true,
            "Pendências", "Avisos (3)" },
    };
    for (const Case& c : cases) {
        StatePanelFacts facts;
        facts.problems = c.problems;
        facts.hiddenProblems = c.hidden;
        facts.unprintedJobs = c.jobs;
        facts.notices = c.notices;
        const StatePanelTexts texts = StatePanelTextsOf(status, facts);
        EXPECT_EQ(texts.problems.text, QString::fromUtf8(c.line)) << c.what;
        EXPECT_EQ(texts.problems.alarm, c.alarm) << c.what;
        EXPECT_EQ(texts.problemsButton.text, QString::fromUtf8(c.problemsButton)) << c.what;
        EXPECT_EQ(texts.noticesButton.text, QString::fromUtf8(c.noticesButton)) << c.what;
        EXPECT_EQ(texts.lastCycle.text, QStringLiteral("Último ciclo: 21:00:00, durou 1,25 s")) << c.what;
        // Never "Sem falhas" while anything of it stands.
        EXPECT_EQ(texts.state.since.startsWith(QStringLiteral("Sem falhas")), !c.alarm && c.notices == 0)
            << c.what << ": " << texts.state.since.toStdString();
    }
}

// While the viewer holds a cycle, the cycle line says so instead of an old
// end; the queue keeps its last figures until it is read.
TEST(StatePanelTexts, TheViewerHoldingACycleIsAPause)
{
    RelayStatus status;
    status.cycleEnded(kNine, 100);
    StatePanelFacts facts;
    facts.cycleRunning = true;
    facts.viewerSince = kNine.addSecs(30);
    const StatePanelTexts texts = StatePanelTextsOf(status, facts);
    EXPECT_EQ(texts.lastCycle.text, QStringLiteral("Ciclo em pausa desde 21:00:30 (visualizador aberto)"));
    EXPECT_TRUE(texts.state.state.startsWith(QStringLiteral("Envio em pausa: visualizador aberto desde 21:00")))
        << texts.state.state.toStdString();
    EXPECT_TRUE(texts.queue.text.isEmpty());
}
