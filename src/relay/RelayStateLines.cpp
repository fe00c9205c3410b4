/*
 * Turns RelayStateFacts into the panel's headline, the line below it and a tone, returning at the
 * first case that matches, so each earlier check outranks the later ones.
 */
#include "relay/RelayStateLines.h"

namespace {

QString moment(const QDateTime& when)
{
    return when.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
}

// Takes the singular only for exactly 1, e.g. (2, "pendência", "pendências") gives "2 pendências".
QString counted(int n, const char* one, const char* many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(n == 1 ? one : many));
}

} // namespace

RelayStateLines RelayStateLinesOf(const RelayStateFacts& f)
{
    using Tone = RelayStateLines::Tone;
    // A refusal is shown only while no stop is recorded; when both hold, the stop's reason is
    // shown.
    if (!f.stoppedSince.isValid() && !f.leaseRefusal.isEmpty())
        return { QStringLiteral("Envio parado: %1").arg(f.leaseRefusal),
            QStringLiteral("Parado desde %1; volta sozinho quando a outra cópia parar.")
                .arg(moment(f.leaseRefusedSince)),
            Tone::Alarm };
    if (f.stoppedSince.isValid())
        return { QStringLiteral("Envio parado: %1").arg(f.stopReason),
            QStringLiteral("Parado desde %1; volta sozinho quando o problema acabar.").arg(moment(f.stoppedSince)),
            Tone::Alarm };
    if (f.viewerSince.isValid())
        return { QStringLiteral("Envio em pausa: visualizador aberto desde %1")
                     .arg(f.viewerSince.toString(QStringLiteral("hh:mm"))),
            QStringLiteral("Os pedidos esperam até o visualizador ser fechado."), Tone::Pause };
    // Example: problems 2, hiddenProblems 0, notices 1 give the headline "Envio funcionando, com
    // falhas (2 pendências, 1 aviso)".
    if (f.problems > 0 || f.hiddenProblems > 0 || f.notices > 0) {
        QStringList counts;
        if (f.problems > 0)
            counts.append(counted(f.problems, "pendência", "pendências"));
        if (f.hiddenProblems > 0)
            counts.append(counted(f.hiddenProblems, "oculta ainda falhando", "ocultas ainda falhando"));
        if (f.notices > 0)
            counts.append(counted(f.notices, "aviso", "avisos"));
        // The second line names the newest failure when one is known, otherwise it repeats the
        // counts.
        const QString since = f.failure.isEmpty()
            ? QStringLiteral("Falhas: %1").arg(counts.join(QStringLiteral(", ")))
            : QStringLiteral("Falha: %1").arg(f.failure);
        return { QStringLiteral("Envio funcionando, com falhas (%1)").arg(counts.join(QStringLiteral(", "))),
            since, Tone::Alarm };
    }
    // Reached only with nothing failing, so a relay that has not finished a cycle stays neutral.
    if (!f.lastCycleEnd.isValid())
        return { QStringLiteral("Envio ainda não começou"), QString(), Tone::Neutral };
    return { QStringLiteral("Envio funcionando"), QStringLiteral("Sem falhas desde %1").arg(moment(f.runningSince)),
        Tone::Fine };
}
