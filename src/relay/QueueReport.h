#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QStringList>

#include "text/RegionalSettings.h"

struct Databases;

// One row of the tablet queue as the report reads it. Texts are as the
// server gives them; a NULL reads as an empty text with its flag unset.
struct QueueRow {
    std::optional<int> id;
    QString mesa;
    bool hasMesa = true;
    QString imp;
    QString cozinha;
    QString vend;
    bool hasVend = true;
    QString nomep;
    double quant = 0;
    double valor = 0;
};

// Why the relay will never take a kitchen row of the queue.
enum class StuckReason {
    UnknownTable, // its mesa is no open account's table key
    UnknownWaiter, // its vend is no waiter's codigo
    BadSlot, // its imp is no printer slot, 0 to 5
    SuiteRefusesValue, // its price is out of what the suite holds
    SuiteRefusesQuantity, // its quantity is out of what the suite holds
};

// The operator's words for a reason.
QString StuckReasonText(StuckReason reason);

// A kitchen row that no relay cycle will take, and every reason why.
struct StuckRow {
    QueueRow row;
    QList<StuckReason> reasons;

    // "mesa sem conta aberta; garçom não cadastrado"
    QString reasonText() const;
    // "2 x Chopp"
    QString itemText() const;
};

// What the tablet queue holds now, as the relay's walk would see it.
struct QueueFigures {
    int waitingItems = 0; // kitchen rows the relay will take
    int closeRequests = 0; // close-account requests waiting
    QList<StuckRow> stuck; // kitchen rows the relay will never take
};

// Sorts the queue rows with the walk's matching rules: a kitchen row (COZINHA
// '9') is relayed when its mesa equals the table key of an open account, its
// imp is a printer slot, '0' to '5', and its vend equals the codigo of a waiter that has
// one. Values compare as the server compares them: trailing blanks do not
// count, and a waiter code compares with vend as a whole number when both
// read as one. Rows already marked as transferred (mesa 'EXCLUIR') wait only
// for the purge and are left out; rows of other kinds are not counted.
QueueFigures ClassifyQueue(
    const QList<QueueRow>& rows, const QStringList& tableKeys, const QStringList& waiterCodes);

// Reads the tablet queue and the suite's accounts and waiters (three selects,
// each committed at once) and sorts the rows. Runs outside the relay cycle,
// on the window's own timer, with query objects of its own. Throws DbError.
class QueueReport {
public:
    QueueReport(Databases& dbs, RegionalSettings regional);

    QueueFigures read();

private:
    Databases& m_dbs;
    RegionalSettings m_regional;
};
