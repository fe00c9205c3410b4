#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include "output/Destination.h"
#include "output/OutputChannels.h"
#include "relay/RelayJournal.h"

// Where a reprint goes: one of the entry's own destinations (a printer, its
// port path, the viewer) or an installed printer chosen by the operator.
struct ReprintTarget {
    Destination destination;
    QString portPath; // for a port destination
    int send = -1; // the entry's send it repeats, -1 for a printer chosen

    static ReprintTarget printer(const QString& name);
    // What the operator reads: "ZelborRaw", "Informar Porta (/dev/lp0)", "Visualizar".
    QString label() const;
};

// The entry's destinations a reprint can go to, one per send, in send order:
// printers, port paths and the viewer. The kitchen monitor and "Nao
// Imprimir" are left out: they print nothing.
QList<ReprintTarget> ReprintTargets(const RelayJournal::Entry& entry);

// A print job title used by no other job: the entry's kind and id, the word
// reimpressao and the moment to the millisecond, with a counter of the run
// so that two reprints within one millisecond still differ.
QString ReprintTitle(const RelayJournal::Entry& entry, const QDateTime& now);

// The line a reprint begins with, so that the kitchen knows it holds a copy:
// "*** REIMPRESSÃO 21:05 ***" (the reprint's time).
QString ReprintMarkLine(const QDateTime& when);

// Sends the entry's stored document again as it went the first time (its
// lines, font and printer control lines) to the target, with the reprint
// mark of `when` at the head of the lines (after the printer control lines).
// A printer job gets a new title of its own (ReprintTitle). Returns where a
// printer job went (empty for a port or the viewer). Throws OutputError when
// the target prints nothing or the channel fails.
PrintedJob Reprint(const RelayJournal::Entry& entry, const ReprintTarget& target, OutputChannels& outputs,
    const QString& jobTitle, const QDateTime& when);
