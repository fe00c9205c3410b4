#include "tablet-sim/TabletQueue.h"

#include <stdexcept>
#include <string>

#include <QThread>

#include "config/PrinterSlots.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "relay/TableKey.h"
#include "text/Formatting.h"

TabletQueue::TabletQueue(Connection& interfaceDb, Connection& suiteDb)
    : m_interface(interfaceDb)
    , m_suite(suiteDb)
{
}

QString TabletQueue::findAccount(const QString& table)
{
    // The tablets know an account by the number the suite shows; numbers are
    // compared as the relay keys them (12 and 000012 are the same table).
    const QString wanted = TableKey(table, m_suite.regional());
    for (const QString& account : openAccounts())
        if (TableKey(account, m_suite.regional()) == wanted)
            return account;
    throw std::runtime_error(
        QStringLiteral("Mesa/comanda %1 não está aberta no Zelbor (CabMesa).").arg(table).toStdString());
}

void TabletQueue::checkWaiter(int waiter)
{
    if (!waiterCodes().contains(waiter))
        throw std::runtime_error(
            QStringLiteral("Garçom %1 não existe (vendedor).").arg(waiter).toStdString());
}

QStringList TabletQueue::openAccounts()
{
    Query q(m_suite, QStringLiteral("contas"));
    q.setSql({ QStringLiteral("select MESA from CabMesa") });
    q.open();
    QStringList accounts;
    for (q.first(); !q.eof(); q.next())
        accounts.append(q.fieldAsText(QStringLiteral("MESA")));
    return accounts;
}

QList<int> TabletQueue::waiterCodes()
{
    Query q(m_suite, QStringLiteral("garcons"));
    q.setSql({ QStringLiteral("select CODIGO from vendedor") });
    q.open();
    QList<int> codes;
    for (q.first(); !q.eof(); q.next())
        codes.append(q.fieldAsInteger(QStringLiteral("CODIGO")));
    return codes;
}

int TabletQueue::order(const QString& table, int waiter, int slot, const QString& code, const QString& name,
    double quantity, double price, const QString& complement)
{
    const QString account = findAccount(table);
    checkWaiter(waiter);
    if (!PrinterSlots::isSlot(slot))
        throw std::runtime_error(
            std::string("A impressora (slot) vai de ") + PrinterSlots::kRangeWords.data() + ".");
    return insertRow(TableKey(account, m_suite.regional()), QString::number(slot), QStringLiteral("9"),
        waiter, code, name, complement.isEmpty() ? QStringLiteral("** Sem complemento **") : complement,
        quantity, price);
}

int TabletQueue::close(const QString& table, double persons)
{
    // A close request names the account exactly as the suite holds it.
    const QString account = findAccount(table);
    return insertRow(
        account, QStringLiteral("0"), QStringLiteral("7"), 0, QString(), QString(), QString(), persons, 0);
}

int TabletQueue::insertRow(const QString& mesa, const QString& slot, const QString& cozinha, int waiter,
    const QString& code, const QString& name, const QString& complement, double quantity, double price)
{
    const int id = nextId();

    Query insert(m_interface, QStringLiteral("grava"));
    insert.setSql({ QStringLiteral(
                        "insert into mesa (id, mesa, imp, COZINHA, vend, Codigo, Nomep, Texto, Quant, Valor) "
                        "values (")
        + QString::number(id) + QLatin1Char(',') + SqlQuote(mesa) + QLatin1Char(',') + SqlQuote(slot)
        + QLatin1Char(',') + SqlQuote(cozinha) + QLatin1Char(',') + QString::number(waiter) + QLatin1Char(',')
        + SqlQuote(code) + QLatin1Char(',') + SqlQuote(name) + QLatin1Char(',') + SqlQuote(complement)
        + QLatin1Char(',') + QString::number(quantity, 'g', 15) + QLatin1Char(',')
        + QString::number(price, 'g', 15) + QLatin1Char(')') });
    insert.execute();
    return id;
}

int TabletQueue::nextId()
{
    if (!m_generatorReady) {
        createIdGenerator();
        m_generatorReady = true;
    }
    // Every draw with a positive step returns a value no other draw returns,
    // across all connections, and outside any transaction. Rows the tablets
    // wrote (or older rows, from before the generator existed) may be ahead of
    // it: the next draw then steps past the highest of them.
    const QString generator = QString::fromLatin1(kIdGenerator);
    qint64 step = 1;
    for (;;) {
        Query draw(m_interface, QStringLiteral("proximo"));
        draw.setSql({ QStringLiteral("select gen_id(%1, %2) as novo,").arg(generator).arg(step),
            QStringLiteral("(select coalesce(max(id), 0) from mesa) as maior from rdb$database") });
        draw.open();
        draw.first();
        const qint64 id = draw.field(QStringLiteral("novo")).toLongLong();
        const qint64 highest = draw.field(QStringLiteral("maior")).toLongLong();
        if (id > highest)
            return static_cast<int>(id);
        step = highest - id + 1;
    }
}

void TabletQueue::createIdGenerator()
{
    const QString generator = QString::fromLatin1(kIdGenerator);
    const auto exists = [&] {
        Query look(m_interface, QStringLiteral("gerador"));
        look.setSql({ QStringLiteral("select 1 from rdb$generators where rdb$generator_name = ")
            + SqlQuote(generator) });
        look.open();
        return look.rowCount() > 0;
    };
    // Two simulators starting together on a new database both try to create
    // it: one of them fails and finds the other's once that one committed.
    for (int attempt = 1;; ++attempt) {
        if (exists())
            return;
        try {
            Query create(m_interface, QStringLiteral("gerador"));
            create.setSql({ QStringLiteral("create sequence ") + generator });
            create.execute();
            return;
        } catch (const DbError&) {
            if (attempt == 5)
                throw;
            QThread::msleep(100);
        }
    }
}
