/*
 * Checks how a journal entry is offered again, reprinted and described. Each test builds an entry
 * with entryWith and a list of sends. ReprintTargets chooses which of those sends can be offered
 * again. Reprint sends the stored document to one target through RecordingOutputs, with a mark
 * line on top, and ReprintTitle names each reprint's print job. DocumentStateOf combines the
 * sends' flags, the entry's error and any print-job facts into one text, with failed and queued
 * flags.
 */
#include <gtest/gtest.h>

#include <QSet>
#include <QTemporaryDir>

#include "RelayFakes.h"
#include "relay/DocumentState.h"
#include "relay/Reprint.h"

namespace {

// Builds the entry every test starts from, numbered 42, with three stored lines (the last one
// empty) and a 9-point font. Callers change only the sends, the kind and, where needed, created,
// error or preamble, so the expected lines and point size below come from here.
RelayJournal::Entry entryWith(
    QList<RelayJournal::Send> sends, RelayJournal::Kind kind = RelayJournal::Kind::Kitchen)
{
    RelayJournal::Entry e;
    e.id = 42;
    e.kind = kind;
    e.slot = 5;
    e.sends = std::move(sends);
    e.document.lines
        = { QStringLiteral("*******  Controle Cozinha  ********"), QStringLiteral("2 x CHOPP"), QString() };
    e.document.font.pointSize = 9;
    return e;
}

// A send defaults to done with no port; passing done as false gives a send that has not gone out
// yet.
RelayJournal::Send send(const QString& destination, const QString& port = {}, bool done = true)
{
    return RelayJournal::Send { destination, port, done };
}

} // namespace

// A reprint may go where the document went, when that printed anything.
TEST(Reprint, OffersTheEntrysOwnDestinationsThatPrint)
{
    // Of these five sends, only the printer, the port and the viewer can print; the kitchen
    // monitor and Nao Imprimir, even with spaces around it, are left out.
    const RelayJournal::Entry kitchen = entryWith({ send(QStringLiteral("Cozinha")),
        send(QStringLiteral("Informar Porta"), QStringLiteral("/srv/imp1.txt")),
        send(QStringLiteral("Visualizar")), send(QStringLiteral("Monitor Cozinha")),
        send(QStringLiteral(" Nao Imprimir ")) });
    const QList<ReprintTarget> targets = ReprintTargets(kitchen);
    ASSERT_EQ(targets.size(), 3);
    EXPECT_EQ(targets[0].destination.kind, Destination::Kind::Printer);
    EXPECT_EQ(targets[0].label(), QStringLiteral("Cozinha"));
    // send is the index into the entry's sends, not into the targets list, so a reprint can be
    // matched to the send it repeats.
    EXPECT_EQ(targets[0].send, 0);
    EXPECT_EQ(targets[1].destination.kind, Destination::Kind::Port);
    // A port's label adds its path in parentheses, so two ports with the same word can be told
    // apart.
    EXPECT_EQ(targets[1].label(), QStringLiteral("Informar Porta (/srv/imp1.txt)"));
    EXPECT_EQ(targets[2].destination.kind, Destination::Kind::Viewer);
    EXPECT_EQ(targets[2].send, 2);

    // On a bill the kitchen words are printer names.
    const RelayJournal::Entry bill
        = entryWith({ send(QStringLiteral("Monitor Cozinha")) }, RelayJournal::Kind::Bill);
    // The same words read on a bill: Monitor Cozinha is not the kitchen monitor there, so the bill
    // offers it as a printer.
    ASSERT_EQ(ReprintTargets(bill).size(), 1);
    EXPECT_EQ(ReprintTargets(bill)[0].destination.kind, Destination::Kind::Printer);
    // A printer target with an empty name is labelled as the default printer.
    EXPECT_EQ(ReprintTarget::printer(QString()).label(), QStringLiteral("impressora padrão"));
}

// The stored document, its font and control lines, with the reprint's mark
// at the head of the lines, so that the kitchen knows it holds a copy.
TEST(Reprint, SendsTheStoredDocumentWithTheReprintMark)
{
    const QDateTime when(QDate(2024, 12, 9), QTime(21, 5, 33));
    // The mark keeps only the hour and minute: 21:05:33 gives 21:05.
    EXPECT_EQ(ReprintMarkLine(when), QStringLiteral("*** REIMPRESSÃO 21:05 ***"));
    RelayJournal::Entry bill = entryWith({ send(QStringLiteral("Caixa")) }, RelayJournal::Kind::Bill);
    bill.preamble = { QStringLiteral("\x0f") };
    RecordingOutputs outputs;
    // One reprint goes to the bill's own destination, and one goes to a printer the entry never
    // used; both must carry the same marked lines, preamble and font.
    Reprint(bill, ReprintTargets(bill)[0], outputs, QStringLiteral("t1"), when);
    Reprint(bill, ReprintTarget::printer(QStringLiteral("Balcao")), outputs, QStringLiteral("t2"), when);
    // The expected lines are the mark first, then the stored lines unchanged, trailing empty line
    // included.
    const QStringList marked = QStringList { ReprintMarkLine(when) } + bill.document.lines;
    ASSERT_EQ(outputs.sent.size(), 2);
    for (const RecordingOutputs::Sent& sent : outputs.sent) {
        EXPECT_EQ(sent.channel, QStringLiteral("printer"));
        EXPECT_EQ(sent.lines, marked);
        EXPECT_EQ(sent.preamble, bill.preamble);
        EXPECT_EQ(sent.pointSize, 9);
    }
    EXPECT_EQ(outputs.sent[1].target, QStringLiteral("Balcao"));

    // RecordingOutputs writes port files for real, so the port path must point into a writable
    // temporary folder.
    QTemporaryDir dir;
    const RelayJournal::Entry kitchen
        = entryWith({ send(QStringLiteral("Informar Porta"), dir.filePath(QStringLiteral("imp.txt"))),
            send(QStringLiteral("Visualizar")) });
    Reprint(kitchen, ReprintTargets(kitchen)[0], outputs, QStringLiteral("t3"), when);
    Reprint(kitchen, ReprintTargets(kitchen)[1], outputs, QStringLiteral("t4"), when);
    ASSERT_EQ(outputs.sent.size(), 4);
    EXPECT_EQ(outputs.sent[2].channel, QStringLiteral("port"));
    EXPECT_EQ(outputs.sent[2].lines, QStringList { ReprintMarkLine(when) } + kitchen.document.lines);
    EXPECT_TRUE(outputs.sent[2].preamble.isEmpty());
    EXPECT_EQ(outputs.sent[3].channel, QStringLiteral("viewer"));
    EXPECT_EQ(outputs.sent[3].lines, QStringList { ReprintMarkLine(when) } + kitchen.document.lines);

    // Nowhere to print: refused, nothing sent.
    for (const char* word : { "Nao Imprimir", "Monitor Cozinha" }) {
        const RelayJournal::Entry none = entryWith({ send(QString::fromUtf8(word)) });
        // A target is built by hand here because ReprintTargets would not offer these destinations
        // at all.
        ReprintTarget target { Destination::parse(QString::fromUtf8(word)), {}, 0 };
        // Reprint must throw OutputError before anything reaches the outputs; the count staying at
        // 4 below shows that nothing was appended.
        EXPECT_THROW(Reprint(none, target, outputs, QStringLiteral("t5"), when), OutputError) << word;
    }
    EXPECT_EQ(outputs.sent.size(), 4);
}

TEST(Reprint, EveryReprintHasATitleOfItsOwn)
{
    const RelayJournal::Entry entry = entryWith({ send(QStringLiteral("Cozinha")) });
    const QDateTime moment(QDate(2024, 12, 9), QTime(21, 5, 33, 120));
    // The set starts with the original send's job title, so 51 distinct titles mean no reprint
    // repeats it or another reprint, even with fifty made at the same moment.
    QSet<QString> titles { entry.jobTitle(0) };
    for (int i = 0; i < 50; ++i)
        titles.insert(ReprintTitle(entry, moment));
    EXPECT_EQ(titles.size(), 51);
    // The title carries the entry's id, 42 from entryWith, after a fixed prefix.
    EXPECT_TRUE(
        ReprintTitle(entry, moment).startsWith(QStringLiteral("Zelbor Tablet pedido 42 reimpressao ")));
}

// One vocabulary for what became of a document: from the journal's flags
// and, for a printer, from the print system's job of the send's title.
TEST(DocumentState, TellsWhatHappenedToEachSend)
{
    const QDateTime created(QDate(2024, 12, 9), QTime(21, 5, 33));
    // Builds the facts the print system would report for the job of one send, matched by that
    // send's job title; secondsAfter places the job relative to created, and a negative value puts
    // it before the entry.
    auto job = [&](PrintJobFacts::State state, int sendIndex = 0, int secondsAfter = 1) {
        RelayJournal::Entry e = entryWith({});
        e.created = created;
        return PrintJobFacts { e.jobTitle(sendIndex), QStringLiteral("Cozinha"), 7, state,
            created.addSecs(secondsAfter) };
    };
    // A send that was begun but not finished, which the table expects to read as in doubt when the
    // entry has an error.
    auto begun = [](const QString& destination) {
        RelayJournal::Send s = send(destination, {}, false);
        s.begun = true;
        return s;
    };
    auto discarded = [](const QString& destination) {
        RelayJournal::Send s = send(destination);
        s.discarded = true;
        return s;
    };
    using S = PrintJobFacts::State;
    // Each case gives the entry's sends, its error, the jobs found (nullopt where none are given),
    // the expected text and the expected flags.
    const struct {
        QList<RelayJournal::Send> sends;
        const char* error;
        std::optional<QList<PrintJobFacts>> jobs;
        const char* text;
        bool failed;
        bool queued;
    } cases[] = {
        // A printer: what its job did.
        { { send(QStringLiteral("Cozinha")) }, "", QList<PrintJobFacts> { job(S::Printed) }, "impresso", false, false },
        { { send(QStringLiteral("Cozinha")) }, "", QList<PrintJobFacts> { job(S::Queued) }, "na fila da impressora",
            false, true },
        { { send(QStringLiteral("Cozinha")) }, "", QList<PrintJobFacts> { job(S::Stopped) }, "na fila da impressora",
            false, true },
        { { send(QStringLiteral("Cozinha")) }, "", QList<PrintJobFacts> { job(S::Cancelled) },
            "falhou (trabalho cancelado na impressora)", true, false },
        // A job resent after a doubt: printed once is printed.
        { { send(QStringLiteral("Cozinha")) }, "", QList<PrintJobFacts> { job(S::Aborted), job(S::Printed) },
            "impresso", false, false },
        // A job of the same title from before the entry (a database put back
        // from a backup) is another one.
        { { send(QStringLiteral("Cozinha")) }, "", QList<PrintJobFacts> { job(S::Printed, 0, -3600) },
            "entregue à impressão", false, false },
        { { send(QStringLiteral("Cozinha")) }, "", std::nullopt, "entregue à impressão", false, false },
        // The other destinations, from the journal alone.
        { { send(QStringLiteral("Informar Porta"), QStringLiteral("/dev/lp0")) }, "", std::nullopt,
            "gravado na porta", false, false },
        { { send(QStringLiteral("Visualizar")) }, "", std::nullopt, "mostrado no visualizador", false, false },
        { { send(QStringLiteral("Monitor Cozinha")) }, "", std::nullopt, "no monitor da cozinha", false, false },
        { { send(QStringLiteral("Nao Imprimir")) }, "", std::nullopt, "não enviado (Nao Imprimir)", false, false },
        { { send(QStringLiteral("Cozinha"), {}, false) }, "", std::nullopt, "aguardando", false, false },
        { { send(QStringLiteral("Cozinha"), {}, false) }, "sem papel", std::nullopt, "falhou (sem papel)", true,
            false },
        { { begun(QStringLiteral("Cozinha")) }, "tempo esgotado", std::nullopt, "em dúvida", true, false },
        { { discarded(QStringLiteral("Cozinha")) }, "", QList<PrintJobFacts> {}, "descartado pelo operador", false,
            false },
        // Slot 5: two sends, each told.
        { { send(QStringLiteral("Cozinha")), send(QStringLiteral("Bar"), {}, false) }, "fora de linha",
            QList<PrintJobFacts> { job(S::Printed) }, "impresso + falhou (fora de linha)", true, false },
        // Printed, though its items could not be copied yet.
        { { send(QStringLiteral("Cozinha")) }, "copia falhou", QList<PrintJobFacts> { job(S::Printed) }, "impresso",
            false, false },
    };
    for (const auto& c : cases) {
        RelayJournal::Entry entry = entryWith(c.sends);
        entry.created = created;
        entry.error = QString::fromUtf8(c.error);
        const DocumentState state = DocumentStateOf(entry, c.jobs);
        EXPECT_EQ(state.text, QString::fromUtf8(c.text));
        EXPECT_EQ(state.failed, c.failed) << c.text;
        EXPECT_EQ(state.queued, c.queued) << c.text;
        // unfinished holds exactly one item when the single send is still queued, and none
        // otherwise.
        EXPECT_EQ(state.unfinished.size(), c.queued ? 1 : 0) << c.text;
    }
}
