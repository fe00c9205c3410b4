// Prepares the settings folder for a demonstration: creates the interface and
// suite databases with a small restaurant when they are missing, and the
// settings files when they are missing. Nothing that exists is overwritten.
//
//   zelbor-demo-setup [printer-for-bill-and-kitchen]

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <cstdio>
#include <exception>

#include "config/DestinationWords.h"
#include "config/LineList.h"
#include "config/PrinterSettings.h"
#include "config/SettingsFolder.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "text/Formatting.h"
#include "replica/SuiteReplica.h"

namespace {

// Resolves a constant file name inside the settings folder. Names are read as Latin-1, so they
// must be plain ASCII.
QString folderFile(const char* name)
{
    return SettingsFolder::file(QString::fromLatin1(name));
}

// Uses the local 8-bit encoding so accented messages print in the console's code page.
void say(const QString& text)
{
    std::printf("%s\n", text.toLocal8Bit().constData());
}

// One open account as inserted into CabMesa: waiter is a vendedor id from 1 to 4 in kWaiters
// order, opened becomes HORA, advance becomes VALOR and delivery becomes DELIVERY.
struct Table {
    const char* mesa;
    int waiter;
    const char* opened;
    double advance;
    double delivery;
};

// A dozen open accounts: numbered tables keyed as the tablets key them, and
// comandas known by their text.
const Table kTables[] = {
    { "000001", 1, "18:05:12", 0, 0 },
    { "000002", 2, "18:22:40", 0, 0 },
    { "000003", 1, "18:47:03", 50, 0 },
    { "000004", 3, "19:01:55", 0, 0 },
    { "000005", 4, "19:10:21", 0, 0 },
    { "000006", 2, "19:33:08", 0, 0 },
    { "000007", 3, "19:42:10", 0, 0 },
    { "000008", 4, "20:02:47", 0, 0 },
    { "000012", 1, "20:15:30", 0, 0 },
    { "C101", 2, "20:20:00", 0, 8.5 },
    { "C102", 3, "20:31:14", 0, 0 },
    { "C103", 4, "20:44:59", 0, 0 },
};

// Waiters receive ids 1 to 4 in this order. The accented names are read as UTF-8.
const char* kWaiters[] = { "JOÃO BATISTA", "MARIA JOSÉ", "ANA PAULA", "ZÉ D'ÁVILA" };

// One line already on an account. Its mesa must match an entry of kTables to show up on that bill.
struct Item {
    const char* mesa;
    const char* code;
    const char* name;
    double price;
    double quant;
};

// Items already on some accounts, so that a bill has content right away.
const Item kItems[] = {
    { "000003", "101", "CHOPP 300ML", 8.5, 4 },
    { "000003", "205", "PORÇÃO DE FRITAS", 32.0, 1 },
    { "000003", "310", "ÁGUA MINERAL", 4.0, 2 },
    { "000007", "207", "FILÉ À PARMEGIANA", 68.0, 2 },
    { "000007", "102", "CAIPIRINHA DE LIMÃO", 18.0, 2 },
    { "C101", "208", "PASTEL D'ANGOLA", 12.0, 3 },
};

// Builds the suite database. The schema statements come first, so the tables exist before the
// inserts that follow them run in list order.
void createSuite(const QString& path)
{
    QStringList statements = SuiteReplica::suiteSchema();
    // %1 appears twice, so each waiter gets the same number as ID and CODIGO.
    int id = 1;
    for (const char* name : kWaiters) {
        statements.append(
            QStringLiteral("insert into vendedor (ID, CODIGO, NOME, ATENDE) values (%1, %1, %2, 'S')")
                .arg(id)
                .arg(SqlQuote(QString::fromUtf8(name))));
        ++id;
    }
    // Accounts get ids 1 to 12 in kTables order, all with STATUS 0 and dated today.
    id = 1;
    for (const Table& t : kTables) {
        statements.append(
            QStringLiteral("insert into CabMesa (ID, MESA, VENDEDOR, HORA, VALOR, DELIVERY, STATUS, DATA) "
                           "values (%1, %2, %3, '%4', %5, %6, 0, current_date)")
                .arg(id++)
                .arg(SqlQuote(QString::fromLatin1(t.mesa)))
                .arg(t.waiter)
                .arg(QString::fromLatin1(t.opened))
                .arg(SqlDecimal(t.advance))
                .arg(SqlDecimal(t.delivery)));
    }
    // Items get ids 1 to 6, with IDMESA equal to ID. After the loop id is 7, so the generator is
    // set to 6 and its next value is 7.
    id = 1;
    for (const Item& item : kItems) {
        statements.append(
            QStringLiteral("insert into mesa (ID, IDMESA, CODIGO, VALOR, QUANT, MESA, NOMEP, VEND) "
                           "values (%1, %1, %2, %3, %4, %5, %6, 1)")
                .arg(id++)
                .arg(SqlQuote(QString::fromLatin1(item.code)))
                .arg(SqlDecimal(item.price))
                .arg(SqlDecimal(item.quant))
                .arg(SqlQuote(QString::fromLatin1(item.mesa)))
                .arg(SqlQuote(QString::fromUtf8(item.name))));
    }
    // The suite's own items hold the first ids of generator MESA.
    statements.append(QStringLiteral("set generator MESA to %1").arg(id - 1));
    SuiteReplica::createDatabase(QStringLiteral("127.0.0.1:") + path, statements);
}

// Never overwrites: an existing file is only reported as kept ("mantido"), and a new one is
// reported as created ("criado").
void writeIfMissing(const char* name, const QStringList& lines)
{
    const QString path = folderFile(name);
    if (QFile::exists(path)) {
        say(QStringLiteral("mantido: %1").arg(path));
        return;
    }
    LineList list;
    for (const QString& line : lines)
        list.add(line);
    list.save(path);
    say(QStringLiteral("criado: %1").arg(path));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The printer argument is optional; value(1) yields an empty string when it is absent, and the
    // bill and slot 1 then get an empty destination.
    const QString printer = app.arguments().value(1);
    try {
        const QString folder = SettingsFolder::path();
        // mkpath also succeeds when the folder already exists; a failure reaches the catch below
        // and exits with 1.
        if (!QDir().mkpath(folder))
            throw std::runtime_error("não foi possível criar a pasta " + folder.toStdString());

        const QString interfacePath = folderFile(SettingsFolder::kInterfaceDatabase);
        // Each database is checked on its own, so a missing one is created even when the other
        // exists.
        if (QFile::exists(interfacePath)) {
            say(QStringLiteral("mantido: %1").arg(interfacePath));
        } else {
            SuiteReplica::createDatabase(
                QStringLiteral("127.0.0.1:") + interfacePath, SuiteReplica::interfaceSchema());
            say(QStringLiteral("criado: %1").arg(interfacePath));
        }
        const QString suitePath = folderFile(SettingsFolder::kSuiteDatabase);
        if (QFile::exists(suitePath)) {
            say(QStringLiteral("mantido: %1").arg(suitePath));
        } else {
            createSuite(suitePath);
            // The counts in this message match kTables and kWaiters and must be kept in step with
            // those arrays.
            say(QStringLiteral("criado: %1 (12 contas abertas, 4 garçons)").arg(suitePath));
        }

        // Bill and slot 1 on the printer, slot 2 to a port file, slot 3 to the
        // kitchen monitor, slot 4 to another port file (the viewer would hold
        // the relay until someone closes it, which an unattended demo lacks).
        const QString ports = folder + QStringLiteral("/portas");
        QDir().mkpath(ports);
        PrinterSettings printerSettings;
        // Per the comment above, destination indexes run one above the slot numbers: destination 2
        // is slot 1, and destination 5 is slot 4.
        printerSettings.destination(PrinterSettings::kBillBox) = printer;
        printerSettings.destination(2) = printer;
        printerSettings.destination(3) = DestinationWords::kPort;
        printerSettings.destination(4) = DestinationWords::kMonitor;
        printerSettings.destination(5) = DestinationWords::kPort;
        printerSettings.feedLines = QStringLiteral("3");
        printerSettings.kitchenFontSize = QStringLiteral("9");
        // Every port path slot gets its own file, imp0.txt, imp1.txt and so on, in the folder just
        // made.
        for (int slot = 0; slot < PrinterSettings::kPortPaths; ++slot)
            printerSettings.portPaths[slot] = ports + QStringLiteral("/imp%1.txt").arg(slot);
        LineList printerLines;
        printerSettings.toLines(printerLines);
        writeIfMissing(SettingsFolder::kPrinterSettings, printerLines.lines());
        // Builds 23 empty lines; only the listed entries get values, and the rest stay empty lines
        // in the file.
        QStringList setup(23);
        setup[0] = QStringLiteral("Taxa de servico 10%");
        setup[1] = QStringLiteral("10");
        setup[2] = QStringLiteral("0");
        setup[8] = QStringLiteral("0");
        setup[10] = QStringLiteral("Obrigado pela visita!");
        setup[11] = QStringLiteral("Volte sempre");
        setup[22] = QStringLiteral("Couvert artistico");
        writeIfMissing(SettingsFolder::kShopSettings, setup);
        writeIfMissing(SettingsFolder::kFontSettings, { QStringLiteral("9") });
        writeIfMissing(SettingsFolder::kEstablishment, { QStringLiteral("BAR E RESTAURANTE DO ZÉ") });
        return 0;
    } catch (const std::exception& e) {
        // Any std::exception, including a database creation failure, ends here with exit code 1.
        // Files created earlier stay in place.
        std::fprintf(stderr, "zelbor-demo-setup: %s\n", e.what());
        return 1;
    }
}
