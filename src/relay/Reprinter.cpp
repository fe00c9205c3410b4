/*
 * Carries out an operator's reprint in a fixed order. It reads the print queue for the document's
 * jobs and cancels those DocumentStateOf lists as unfinished. Only then does it send the stored
 * document to the target, give up the entry's pending sends and record the reprint in the journal.
 * The operator-facing notes gathered in firstCopy become both the journal note and
 * Result::firstCopy.
 */
#include "relay/Reprinter.h"

#include <optional>

#include "db/DbError.h"
#include "relay/DocumentState.h"

namespace {

// A reprint row (reprintOf not 0) never counts as pending, so a reprint of a reprint never
// discards any sends; otherwise any send neither done nor discarded is pending.
bool hasPendingSends(const RelayJournal::Entry& entry)
{
    if (entry.reprintOf != 0)
        return false;
    for (const RelayJournal::Send& send : entry.sends)
        if (!send.done && !send.discarded)
            return true;
    return false;
}

} // namespace

Reprinter::Reprinter(RelayJournal& journal, OutputChannels& outputs, std::function<bool(qint64)> discard)
    : m_journal(journal)
    , m_outputs(outputs)
    , m_discard(std::move(discard))
{
}

Reprinter::Result Reprinter::reprint(
    const RelayJournal::Entry& entry, const ReprintTarget& target, const QDateTime& now)
{
    Result result;
    QStringList firstCopy;

    // The document's jobs that may still print are cancelled before the
    // copy goes: a printer that comes back prints the copy alone.
    std::optional<QList<PrintJobFacts>> jobs;
    // If the queue cannot be read, jobs stays nullopt and is handed that way to DocumentStateOf.
    // The reprint still goes ahead, and the operator is warned.
    try {
        jobs = m_outputs.printJobs(JobTitlesOf(entry));
    } catch (const std::exception& error) {
        firstCopy.append(
            QStringLiteral("a fila de impressão não pôde ser consultada (%1); se a primeira cópia ainda "
                           "estiver na fila, ela também sairá")
                .arg(ErrorText(error)));
    }
    for (const PrintJobFacts& job : DocumentStateOf(entry, jobs).unfinished) {
        try {
            m_outputs.cancelPrintJob(job);
        } catch (const std::exception& error) {
            // Throwing here, before Reprint runs, means no copy goes while the first copy may
            // still print. Jobs already cancelled earlier in this loop stay cancelled.
            throw OutputError(QStringLiteral("O trabalho %1 ainda está na fila %2 e não pôde ser cancelado (%3). "
                                             "Nada foi reimpresso, para não sair em dobro; cancele-o na fila "
                                             "e tente de novo.")
                                  .arg(job.id)
                                  .arg(job.queue, ErrorText(error))
                                  .toStdString());
        }
        firstCopy.append(QStringLiteral("o trabalho %1 que esperava na fila %2 foi cancelado").arg(job.id).arg(job.queue));
        result.cancelled.append(job);
    }

    RelayJournal::Reprinted record;
    // History rows point at the first entry: a reprint row 57 with reprintOf 12 is recorded under
    // entryId 12.
    record.entryId = entry.reprintOf != 0 ? entry.reprintOf : entry.id;
    record.when = now;
    record.destination = target.destination.text;
    record.portPath = target.portPath;
    // Only a printer target gets a title; for a port or the viewer, both title and jobTitle stay
    // empty.
    if (target.destination.kind == Destination::Kind::Printer)
        result.title = ReprintTitle(entry, now);
    record.jobTitle = result.title;
    try {
        result.job = Reprint(entry, target, m_outputs, result.title, now);
    } catch (const std::exception& error) {
        record.error = ErrorText(error);
        record.note = firstCopy.join(QStringLiteral("; "));
        // A journal failure here is swallowed, so the caller receives the output's error rather
        // than the journal's.
        try {
            m_journal.recordReprint(record);
        } catch (const std::exception&) {
            // The failure is told to the operator all the same.
        }
        throw;
    }

    // The copy went out: the sends still to go would be a second one.
    if (hasPendingSends(entry) && m_discard && m_discard(entry.id))
        firstCopy.append(QStringLiteral("o envio pendente não será mais feito"));
    record.note = firstCopy.join(QStringLiteral("; "));
    try {
        // The copy is already out, so a history failure does not throw; it becomes one more note
        // for the operator.
        m_journal.recordReprint(record);
    } catch (const std::exception& error) {
        firstCopy.append(QStringLiteral("a reimpressão não pôde ser registrada no histórico (%1)").arg(ErrorText(error)));
    }
    result.firstCopy = firstCopy.join(QStringLiteral("; "));
    return result;
}
