#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "output/PrintJobFacts.h"
#include "relay/RelayJournal.h"

// What became of a ticket, bill or reprint, told from the journal and, for
// a send to a printer, from the print system's job of the send's title.
// One vocabulary for the whole window:
//   "na fila da impressora"    handed to the print system, not printed yet
//   "impresso"                 the print system printed the job
//   "entregue à impressão"     handed to the print system, which no longer
//                              says (or could not be asked) what became of it
//   "gravado na porta"         written to the port path
//   "mostrado no visualizador" shown in the print viewer
//   "no monitor da cozinha"    written to the kitchen monitor table
//   "não enviado (Nao Imprimir)"
//   "aguardando"               not tried yet
//   "falhou (motivo)"          the last attempt failed, or the print system
//                              cancelled or aborted the job
//   "em dúvida"                under way when the program stopped
//   "descartado pelo operador" delivered by hand, never sent
//   "substituído pela reimpressão" its queued job cancelled, or its send
//                              given up, for a reprint that went out
struct DocumentState {
    QString text; // the sends' states, joined by " + " when they differ
    bool failed = false; // a send failed, is in doubt or its job did not print
    bool queued = false; // a job waits in a print queue
    // The jobs of the entry's sends that may still print (for a reprint that
    // takes their place: they are cancelled first).
    QList<PrintJobFacts> unfinished;
};

// The titles by which the print system is asked about the entry's jobs.
QStringList JobTitlesOf(const RelayJournal::Entry& entry);

// The state of the entry. jobs: what the print system holds of the titles
// of JobTitlesOf, or nullopt when it could not be asked. Jobs made before
// the entry (an earlier life of a database put back from a backup) do not
// count.
DocumentState DocumentStateOf(
    const RelayJournal::Entry& entry, const std::optional<QList<PrintJobFacts>>& jobs);
