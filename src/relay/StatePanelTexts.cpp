/*
 * Builds every text of the state panel from the relay status and the gathered facts, and decides
 * for each line whether it shows in the alarm colour. The first two lines come from
 * RelayStateLinesOf, which is fed by both sources. The rest is formatted here in Portuguese.
 */
#include "relay/StatePanelTexts.h"

#include <QLocale>

#include "relay/RelayStatus.h"

namespace {

// A positive count is appended in brackets and turns the line red. For example, ("Avisos", 3)
// gives "Avisos (3)" in alarm, while ("Avisos", 0) gives plain "Avisos".
PanelLine counted(const QString& word, int count)
{
    return { count > 0 ? QStringLiteral("%1 (%2)").arg(word, QString::number(count)) : word, count > 0 };
}

} // namespace

StatePanelTexts StatePanelTextsOf(const RelayStatus& status, const StatePanelFacts& facts)
{
    StatePanelTexts out;

    RelayStateFacts state;
    state.leaseRefusal = status.leaseRefusal();
    state.leaseRefusedSince = status.leaseRefusedSince();
    state.stoppedSince = status.stoppedSince();
    state.stopReason = status.stopReason();
    state.viewerSince = facts.viewerSince;
    state.lastCycleEnd = status.lastCycleEnd();
    state.runningSince = status.runningSince();
    state.problems = facts.problems;
    state.hiddenProblems = facts.hiddenProblems;
    state.notices = facts.notices;
    state.failure = facts.failure;
    out.state = RelayStateLinesOf(state);
    // The second line takes the alarm colour only when the tone is Alarm and neither a stop nor a
    // lease refusal accounts for it.
    out.sinceAlarm
        = out.state.tone == RelayStateLines::Tone::Alarm && !status.stopped() && status.leaseRefusal().isEmpty();

    out.problemsButton = counted(QStringLiteral("Pendências"), facts.problems);
    out.noticesButton = counted(QStringLiteral("Avisos"), facts.notices);

    // While a cycle runs with the viewer open, the pause is shown instead of the last cycle's
    // figures.
    if (facts.cycleRunning && facts.viewerSince.isValid()) {
        out.lastCycle.text = QStringLiteral("Ciclo em pausa desde %1 (visualizador aberto)")
                                 .arg(facts.viewerSince.toString(QStringLiteral("hh:mm:ss")));
    } else if (status.lastCycleEnd().isValid()) {
        // The duration is shown in seconds with two decimals and a decimal comma: lastCycleMs 1234
        // gives "1,23".
        const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
        out.lastCycle.text = QStringLiteral("Último ciclo: %1, durou %2 s")
                                 .arg(status.lastCycleEnd().toString(QStringLiteral("hh:mm:ss")),
                                     brazil.toString(static_cast<double>(status.lastCycleMs()) / 1000.0, 'f', 2));
    } else {
        out.lastCycle.text = QStringLiteral("Último ciclo: nenhum ainda");
    }

    // A queue error takes precedence over the figures. With neither an error nor a read, queue
    // keeps its empty text, so the panel keeps what it shows.
    if (!facts.queueError.isEmpty())
        out.queue = { QStringLiteral("Fila dos tablets: não pôde ser lida (%1)").arg(facts.queueError), true };
    else if (facts.queueRead)
        out.queue = { QStringLiteral("Itens aguardando na fila: %1; contas a fechar: %2")
                          .arg(QString::number(facts.queue.waitingItems), QString::number(facts.queue.closeRequests)),
            false };

    // A relayedToday of -1 (not readable) shows as "-" rather than a count.
    out.relayedToday.text = QStringLiteral("Itens enviados hoje: %1")
                                .arg(facts.relayedToday < 0 ? QStringLiteral("-") : QString::number(facts.relayedToday));

    // What is set aside, what the operator only hid, and the print jobs that
    // have not printed: none of it is "nenhuma".
    out.problems.text = facts.problems == 0
        ? QStringLiteral("Pendências do envio: nenhuma")
        : QStringLiteral("Pendências do envio: %1").arg(facts.problems);
    if (facts.hiddenProblems > 0)
        out.problems.text += QStringLiteral("; ocultas ainda falhando: %1").arg(facts.hiddenProblems);
    if (facts.unprintedJobs > 0)
        out.problems.text += QStringLiteral("; impressões não concluídas: %1").arg(facts.unprintedJobs);
    out.problems.alarm = facts.problems > 0 || facts.hiddenProblems > 0 || facts.unprintedJobs > 0;

    // The count is written only after a clean read. The alarm flag, however, follows the stuck
    // list even when the text stays empty.
    if (facts.queueRead && facts.queueError.isEmpty())
        out.stuckRows.text = QStringLiteral("Linhas que nunca serão enviadas: %1").arg(facts.queue.stuck.size());
    out.stuckRows.alarm = !facts.queue.stuck.isEmpty();
    return out;
}
