#include <gtest/gtest.h>

#include <QSet>
#include <QTemporaryDir>

#include "RelayFakes.h"
#include "relay/Reprint.h"

namespace {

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

RelayJournal::Send send(const QString& destination, const QString& port = {}, bool done = true)
{
    return RelayJournal::Send { destination, port, done };
}

} // namespace

// A reprint may go where the document went, when that printed anything.
TEST(Reprint, OffersTheEntrysOwnDestinationsThatPrint)
{
    const RelayJournal::Entry kitchen = entryWith({ send(QStringLiteral("Cozinha")),
        send(QStringLiteral("Informar Porta"), QStringLiteral("/srv/imp1.txt")),
        send(QStringLiteral("Visualizar")), send(QStringLiteral("Monitor Cozinha")),
        send(QStringLiteral(" Nao Imprimir ")) });
    const QList<ReprintTarget> targets = ReprintTargets(kitchen);
    ASSERT_EQ(targets.size(), 3);
    EXPECT_EQ(targets[0].destination.kind, Destination::Kind::Printer);
    EXPECT_EQ(targets[0].label(), QStringLiteral("Cozinha"));
    EXPECT_EQ(targets[0].send, 0);
    EXPECT_EQ(targets[1].destination.kind, Destination::Kind::Port);
    EXPECT_EQ(targets[1].label(), QStringLiteral("Informar Porta (/srv/imp1.txt)"));
    EXPECT_EQ(targets[2].destination.kind, Destination::Kind::Viewer);
    EXPECT_EQ(targets[2].send, 2);

    // On a bill the kitchen words are printer names.
    const RelayJournal::Entry bill
        = entryWith({ send(QStringLiteral("Monitor Cozinha")) }, RelayJournal::Kind::Bill);
    ASSERT_EQ(ReprintTargets(bill).size(), 1);
    EXPECT_EQ(ReprintTargets(bill)[0].destination.kind, Destination::Kind::Printer);
    EXPECT_EQ(ReprintTarget::printer(QString()).label(), QStringLiteral("impressora padrão"));
}

TEST(Reprint, SendsTheStoredDocumentAsItWentTheFirstTime)
{
    RelayJournal::Entry bill = entryWith({ send(QStringLiteral("Caixa")) }, RelayJournal::Kind::Bill);
    bill.preamble = { QStringLiteral("\x0f") };
    RecordingOutputs outputs;
    Reprint(bill, ReprintTargets(bill)[0], outputs, QStringLiteral("t1"));
    Reprint(bill, ReprintTarget::printer(QStringLiteral("Balcao")), outputs, QStringLiteral("t2"));
    ASSERT_EQ(outputs.sent.size(), 2);
    for (const RecordingOutputs::Sent& sent : outputs.sent) {
        EXPECT_EQ(sent.channel, QStringLiteral("printer"));
        EXPECT_EQ(sent.lines, bill.document.lines);
        EXPECT_EQ(sent.preamble, bill.preamble);
        EXPECT_EQ(sent.pointSize, 9);
    }
    EXPECT_EQ(outputs.sent[1].target, QStringLiteral("Balcao"));

    QTemporaryDir dir;
    const RelayJournal::Entry kitchen
        = entryWith({ send(QStringLiteral("Informar Porta"), dir.filePath(QStringLiteral("imp.txt"))),
            send(QStringLiteral("Visualizar")) });
    Reprint(kitchen, ReprintTargets(kitchen)[0], outputs, QStringLiteral("t3"));
    Reprint(kitchen, ReprintTargets(kitchen)[1], outputs, QStringLiteral("t4"));
    ASSERT_EQ(outputs.sent.size(), 4);
    EXPECT_EQ(outputs.sent[2].channel, QStringLiteral("port"));
    EXPECT_EQ(outputs.sent[2].lines, kitchen.document.lines);
    EXPECT_TRUE(outputs.sent[2].preamble.isEmpty());
    EXPECT_EQ(outputs.sent[3].channel, QStringLiteral("viewer"));
    EXPECT_EQ(outputs.sent[3].lines, kitchen.document.lines);

    // Nowhere to print: refused, nothing sent.
    for (const char* word : { "Nao Imprimir", "Monitor Cozinha" }) {
        const RelayJournal::Entry none = entryWith({ send(QString::fromUtf8(word)) });
        ReprintTarget target { Destination::parse(QString::fromUtf8(word)), {}, 0 };
        EXPECT_THROW(Reprint(none, target, outputs, QStringLiteral("t5")), OutputError) << word;
    }
    EXPECT_EQ(outputs.sent.size(), 4);
}

TEST(Reprint, EveryReprintHasATitleOfItsOwn)
{
    const RelayJournal::Entry entry = entryWith({ send(QStringLiteral("Cozinha")) });
    const QDateTime moment(QDate(2024, 12, 9), QTime(21, 5, 33, 120));
    QSet<QString> titles { entry.jobTitle(0) };
    for (int i = 0; i < 50; ++i)
        titles.insert(ReprintTitle(entry, moment));
    EXPECT_EQ(titles.size(), 51);
    EXPECT_TRUE(
        ReprintTitle(entry, moment).startsWith(QStringLiteral("Zelbor Tablet pedido 42 reimpressao ")));
}

TEST(Reprint, StateOfAnEntry)
{
    const struct {
        QList<RelayJournal::Send> sends;
        const char* error;
        PrintState state;
        const char* text;
    } cases[] = {
        { { send(QStringLiteral("Cozinha")) }, "", PrintState::Printed, "impresso" },
        { { send(QStringLiteral("Cozinha")), send(QStringLiteral("Bar"), {}, false) }, "",
            PrintState::Waiting, "aguardando" },
        { { send(QStringLiteral("Cozinha"), {}, false) }, "sem papel", PrintState::Failed, "falhou" },
        { { send(QStringLiteral("Nao Imprimir")) }, "", PrintState::NotPrinted, "sem impressão" },
        { { send(QStringLiteral("Monitor Cozinha")) }, "", PrintState::NotPrinted, "sem impressão" },
        // Printed, though its items could not be copied yet.
        { { send(QStringLiteral("Cozinha")) }, "copia falhou", PrintState::Printed, "impresso" },
    };
    for (const auto& c : cases) {
        RelayJournal::Entry entry = entryWith(c.sends);
        entry.error = QString::fromUtf8(c.error);
        EXPECT_EQ(PrintStateOf(entry), c.state) << c.text;
        EXPECT_EQ(PrintStateText(PrintStateOf(entry)), QString::fromUtf8(c.text));
    }
}
