#include "tablet-sim/TabletQueue.h"

#include <stdexcept>

#include "db/Connection.h"
#include "db/Query.h"
#include "text/Formatting.h"
#include "relay/TableKey.h"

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
    if (slot < 0 || slot > 5)
        throw std::runtime_error("A impressora (slot) vai de 0 a 5.");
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
    Query next(m_interface, QStringLiteral("proximo"));
    next.setSql({ QStringLiteral("select coalesce(max(id), 0) + 1 as novo from mesa") });
    next.open();
    next.first();
    const int id = next.fieldAsInteger(QStringLiteral("novo"));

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
