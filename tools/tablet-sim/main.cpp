// Tablet simulator: writes into the interface queue what the waiters' tablets
// write, for demonstrations and load runs.
//
//   zelbor-tablet-sim order <table> <waiter> <slot> <code> <name> <quantity> <price> [complement]
//   zelbor-tablet-sim close <table> <persons>
//   zelbor-tablet-sim rush <seconds> [orders-per-second]
//
// The databases are those of the settings folder (KAVRIN_DIR), reached through
// the local Firebird server; the suite database follows SetupRede.Ini.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>

#include <cstdio>
#include <exception>

#include "config/SettingsFolder.h"
#include "db/Connection.h"
#include "db/Startup.h"
#include "text/RegionalSettings.h"
#include "tablet-sim/TabletQueue.h"

namespace {

void usage()
{
    std::fputs("uso:\n"
               "  zelbor-tablet-sim order <mesa> <garcom> <impressora 0-5> <codigo> <nome> <quant> <preco> "
               "[complemento]\n"
               "  zelbor-tablet-sim close <mesa> <pessoas>\n"
               "  zelbor-tablet-sim rush <segundos> [pedidos-por-segundo]\n",
        stderr);
}

double number(const QString& text, const char* what)
{
    bool ok = false;
    // Accepts a comma as the decimal mark, so "8,5" reads as 8.5. Failure throws with the
    // argument's name, which main reports with exit code 1.
    const double value = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok)
        throw std::runtime_error(std::string(what) + " não é um número: " + text.toStdString());
    return value;
}

// The slot is the printer slot given to TabletQueue::order, which rejects it unless
// PrinterSlots::isSlot accepts it.
struct Product {
    const char* code;
    const char* name;
    double price;
    int slot;
};

const Product kMenu[] = {
    { "101", "CHOPP 300ML", 8.5, 2 },
    { "102", "CAIPIRINHA DE LIMÃO", 18.0, 2 },
    { "205", "PORÇÃO DE FRITAS", 32.0, 1 },
    { "206", "BOLINHO DE BACALHAU", 39.9, 1 },
    { "207", "FILÉ À PARMEGIANA", 68.0, 1 },
    { "208", "PASTEL D'ANGOLA", 12.0, 3 },
    { "310", "ÁGUA MINERAL", 4.0, 2 },
    { "311", "SUCO DE AÇAÍ", 14.5, 2 },
    { "412", "PUDIM DE LEITE", 11.0, 4 },
    { "413", "CRÈME BRÛLÉE", 19.0, 4 },
    { "520", "PICANHA NA CHAPA P/ 2", 129.9, 5 },
};

// Two of the eight entries are empty, and order turns an empty complement into "** Sem complemento
// **". So about one draw in four sends no complement.
const char* kComplements[] = { "", "sem cebola", "bem passado", "gelo e limão", "ao ponto, sem sal",
    "pouco açúcar", "d'água com gás", "" };

// Reads the open accounts and the waiter codes once, at the start. Accounts closed or opened
// during the run are not seen. It throws before writing anything if either list is empty.
int rush(TabletQueue& queue, double seconds, double rate)
{
    const QStringList accounts = queue.openAccounts();
    const QList<int> waiters = queue.waiterCodes();
    if (accounts.isEmpty() || waiters.isEmpty())
        throw std::runtime_error("Não há mesas abertas ou garçons no Zelbor.");
    auto* rng = QRandomGenerator::global();
    QStringList ordered;
    int orders = 0, closes = 0;
    QElapsedTimer clock;
    clock.start();
    // With rate 5 the pause is 1000/5 = 200 ms, and a rate of zero or less also gives 200 ms. The
    // pause follows each write, so the real rate is below the one asked for.
    const qint64 pause = rate > 0 ? static_cast<qint64>(1000.0 / rate) : 200;
    while (clock.elapsed() < seconds * 1000) {
        // About one pass in twelve closes a table that got an order in this run. takeAt removes it
        // from ordered, so it cannot be closed again unless a later order adds it back. The person
        // count is 1 to 4.
        if (!ordered.isEmpty() && rng->bounded(12) == 0) {
            const QString table = ordered.takeAt(rng->bounded(static_cast<int>(ordered.size())));
            queue.close(table, 1 + rng->bounded(4));
            ++closes;
        } else {
            const Product& p = kMenu[rng->bounded(static_cast<int>(std::size(kMenu)))];
            const QString table = accounts.at(rng->bounded(static_cast<int>(accounts.size())));
            const int waiter = waiters.at(rng->bounded(static_cast<int>(waiters.size())));
            // One quantity in ten is 1.5; the rest are 1, 2 or 3.
            const double quantity = rng->bounded(10) == 0 ? 1.5 : 1 + rng->bounded(3);
            queue.order(table, waiter, p.slot, QString::fromLatin1(p.code), QString::fromUtf8(p.name),
                quantity, p.price,
                QString::fromUtf8(kComplements[rng->bounded(static_cast<int>(std::size(kComplements)))]));
            if (!ordered.contains(table))
                ordered.append(table);
            ++orders;
        }
        QThread::msleep(static_cast<unsigned long>(pause));
    }
    std::printf("%d pedidos e %d pedidos de fechamento enviados em %.0f s.\n", orders, closes, seconds);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Drops the program name, so the command is args.at(0). "order" takes 8 arguments, or 9 with a
    // complement, and args.value(8) gives an empty string when that one is absent.
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        usage();
        return 2;
    }
    try {
        const QString command = args.at(0);
        const RegionalSettings regional = RegionalSettings::brazilian();
        // Both connections are opened before the command is checked. An unreachable database
        // therefore ends with exit code 1 even for a malformed command line.
        Connection interfaceDb(QStringLiteral("127.0.0.1"),
            SettingsFolder::file(QString::fromLatin1(SettingsFolder::kInterfaceDatabase)), regional);
        const QString address = Startup::ResolveServerAddress(
            SettingsFolder::file(QString::fromLatin1(SettingsFolder::kNetworkSetup)));
        Connection suiteDb(QString(), Startup::SuiteDatabaseName(address), regional);
        interfaceDb.open();
        suiteDb.open();
        TabletQueue queue(interfaceDb, suiteDb);

        if (command == QLatin1String("order") && (args.size() == 8 || args.size() == 9)) {
            // The waiter and slot are parsed as numbers and truncated toward zero, so "3.7"
            // becomes slot 3.
            const int id = queue.order(args.at(1), static_cast<int>(number(args.at(2), "garcom")),
                static_cast<int>(number(args.at(3), "impressora")), args.at(4), args.at(5),
                number(args.at(6), "quant"), number(args.at(7), "preco"), args.value(8));
            std::printf("pedido %d gravado\n", id);
            return 0;
        }
        if (command == QLatin1String("close") && args.size() == 3) {
            const int id = queue.close(args.at(1), number(args.at(2), "pessoas"));
            std::printf("pedido de fechamento %d gravado\n", id);
            return 0;
        }
        if (command == QLatin1String("rush") && (args.size() == 2 || args.size() == 3)) {
            // The rate defaults to 5 orders per second.
            return rush(
                queue, number(args.at(1), "segundos"), args.size() == 3 ? number(args.at(2), "pedidos") : 5);
        }
        usage();
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zelbor-tablet-sim: %s\n", e.what());
        return 1;
    }
}
