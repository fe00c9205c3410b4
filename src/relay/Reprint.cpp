/*
 * Reprints a journal entry. ReprintTargets() lists the entry's sends whose destination can print,
 * each with its index in entry.sends. Reprint() sends the stored document to one of them with a
 * mark line on top and picks the output by destination kind. ReprintTitle() names the print job.
 */
#include "relay/Reprint.h"

#include <atomic>

namespace {

Destination::Use useOf(const RelayJournal::Entry& entry)
{
    // Bills parse their destination as bill outputs; every other kind parses it as kitchen.
    return entry.kind == RelayJournal::Kind::Bill ? Destination::Use::Bill : Destination::Use::Kitchen;
}

// Monitor and None are left out because Reprint() refuses them.
bool prints(Destination::Kind kind)
{
    return kind == Destination::Kind::Printer || kind == Destination::Kind::Port
        || kind == Destination::Kind::Viewer;
}

} // namespace

ReprintTarget ReprintTarget::printer(const QString& name)
{
    return ReprintTarget { Destination { Destination::Kind::Printer, name }, QString(), -1 };
}

QString ReprintTarget::label() const
{
    // A port also shows its path; a printer with a blank name stands for the default printer.
    if (destination.kind == Destination::Kind::Port)
        return QStringLiteral("%1 (%2)").arg(destination.text, portPath);
    if (destination.kind == Destination::Kind::Printer && destination.text.trimmed().isEmpty())
        return QStringLiteral("impressora padrão");
    return destination.text;
}

QList<ReprintTarget> ReprintTargets(const RelayJournal::Entry& entry)
{
    QList<ReprintTarget> targets;
    for (int i = 0; i < entry.sends.size(); ++i) {
        const RelayJournal::Send& send = entry.sends[i];
        const Destination destination = Destination::parse(send.destination, useOf(entry));
        if (prints(destination.kind))
            targets.append(ReprintTarget { destination, send.portPath, i });
    }
    return targets;
}

QString ReprintTitle(const RelayJournal::Entry& entry, const QDateTime& now)
{
    // The counter is shared by all calls and threads, so two reprints in the same millisecond
    // still get distinct titles.
    static std::atomic<int> counter { 0 };
    return QStringLiteral("Zelbor Tablet %1 %2 reimpressao %3-%4")
        .arg(entry.kind == RelayJournal::Kind::Bill ? QStringLiteral("conta") : QStringLiteral("pedido"))
        .arg(entry.id)
        .arg(now.toString(QStringLiteral("yyyyMMddHHmmsszzz")))
        .arg(++counter);
}

QString ReprintMarkLine(const QDateTime& when)
{
    return QStringLiteral("*** REIMPRESSÃO %1 ***").arg(when.toString(QStringLiteral("hh:mm")));
}

PrintedJob Reprint(const RelayJournal::Entry& entry, const ReprintTarget& target, OutputChannels& outputs,
    const QString& jobTitle, const QDateTime& when)
{
    // Works on a copy, so the journal entry's own lines stay unchanged.
    QStringList lines = entry.document.lines;
    lines.prepend(ReprintMarkLine(when));
    switch (target.destination.kind) {
    case Destination::Kind::Printer:
        // Only a printer gets the document's font and preamble and returns the job it made; port
        // and viewer return an empty PrintedJob.
        return outputs.printJob(target.destination.text, entry.document.font, entry.preamble, lines, jobTitle);
    case Destination::Kind::Port:
        // A port gets the lines alone, as the first time.
        outputs.printToPort(target.portPath, lines);
        return {};
    case Destination::Kind::Viewer:
        outputs.showInViewer(lines.join(QStringLiteral("\r\n")));
        return {};
    case Destination::Kind::Monitor:
    case Destination::Kind::None:
        break;
    }
    // Reached for Monitor, None and any kind not listed above.
    throw OutputError("Este destino não imprime; escolha uma impressora para reimprimir.");
}
