/*
 * Works out what became of a journal entry for display. Each send is classified from its journal
 * flags; a done send to a printer is further classified from the print system's jobs bearing that
 * send's title. DocumentStateOf keeps the distinct texts in send order, ORs the failed and queued
 * flags over all sends, and collects jobs that may still print.
 */
#include "relay/DocumentState.h"

#include "output/Destination.h"

namespace {

// Brace-initialised positionally: a plain text gives a send that is neither failed nor queued.
struct SendState {
    QString text;
    bool failed = false;
    bool queued = false;
};

SendState printerState(const RelayJournal::Entry& entry, int send,
    const std::optional<QList<PrintJobFacts>>& jobs, QList<PrintJobFacts>& unfinished)
{
    // The print system could not be asked: only the neutral handed-over text.
    if (!jobs)
        return { QStringLiteral("entregue à impressão") };
    const QString title = entry.jobTitle(send);
    const QDateTime earliest = entry.created.addSecs(-kJobClockSlackSeconds);
    bool printed = false;
    bool waiting = false;
    QString ended;
    for (const PrintJobFacts& job : *jobs) {
        // Skips jobs with another title, and jobs made more than the slack before the entry; when
        // either time is invalid the job is kept.
        if (job.title != title || (job.created.isValid() && entry.created.isValid() && job.created < earliest))
            continue;
        if (job.state == PrintJobFacts::State::Printed)
            printed = true;
        else if (job.unfinished()) {
            waiting = true;
            unfinished.append(job);
        } else if (job.state == PrintJobFacts::State::Cancelled && entry.reprintedAt.isValid())
            ended = QStringLiteral("substituído pela reimpressão");
        else if (job.state == PrintJobFacts::State::Cancelled)
            ended = QStringLiteral("falhou (trabalho cancelado na impressora)");
        else
            ended = QStringLiteral("falhou (trabalho abortado pela impressora)");
    }
    // Precedence over all matching jobs: any printed job wins, then any unfinished one, then the
    // reason of the last ended job in list order.
    if (printed)
        return { QStringLiteral("impresso") };
    if (waiting)
        return { QStringLiteral("na fila da impressora"), false, true };
    // A cancelled or aborted job counts as failed only when the entry was not reprinted.
    if (!ended.isEmpty())
        return { ended, !entry.reprintedAt.isValid() };
    return { QStringLiteral("entregue à impressão") };
}

SendState sendState(const RelayJournal::Entry& entry, int i, const std::optional<QList<PrintJobFacts>>& jobs,
    QList<PrintJobFacts>& unfinished)
{
    const RelayJournal::Send& send = entry.sends[i];
    // Checked before done, so a discarded send never reaches the destination checks.
    if (send.discarded)
        return { entry.reprintedAt.isValid() ? QStringLiteral("substituído pela reimpressão")
                                             : QStringLiteral("descartado pelo operador") };
    if (!send.done) {
        // Begun but not done means the send was under way when the program stopped; it counts as
        // failed.
        if (send.begun)
            return { QStringLiteral("em dúvida"), true };
        if (!entry.error.isEmpty())
            return { QStringLiteral("falhou (%1)").arg(entry.error), true };
        return { QStringLiteral("aguardando") };
    }
    // A bill entry's destination is parsed under bill rules, any other entry under kitchen rules.
    const Destination::Use use
        = entry.kind == RelayJournal::Kind::Bill ? Destination::Use::Bill : Destination::Use::Kitchen;
    switch (Destination::parse(send.destination, use).kind) {
    case Destination::Kind::Printer:
        return printerState(entry, i, jobs, unfinished);
    case Destination::Kind::Port:
        return { QStringLiteral("gravado na porta") };
    case Destination::Kind::Viewer:
        return { QStringLiteral("mostrado no visualizador") };
    case Destination::Kind::Monitor:
        return { QStringLiteral("no monitor da cozinha") };
    case Destination::Kind::None:
        break;
    }
    return { QStringLiteral("não enviado (Nao Imprimir)") };
}

} // namespace

QStringList JobTitlesOf(const RelayJournal::Entry& entry)
{
    QStringList titles;
    for (int i = 0; i < entry.sends.size(); ++i)
        titles.append(entry.jobTitle(i));
    return titles;
}

DocumentState DocumentStateOf(const RelayJournal::Entry& entry, const std::optional<QList<PrintJobFacts>>& jobs)
{
    DocumentState state;
    QStringList texts;
    for (int i = 0; i < entry.sends.size(); ++i) {
        const SendState s = sendState(entry, i, jobs, state.unfinished);
        // For example, two printed sends give "impresso"; one printed and one written to the port
        // give "impresso + gravado na porta".
        if (!texts.contains(s.text))
            texts.append(s.text);
        state.failed = state.failed || s.failed;
        state.queued = state.queued || s.queued;
    }
    state.text = texts.join(QStringLiteral(" + "));
    return state;
}
