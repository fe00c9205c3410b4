#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// A kitchen ticket whose output failed: the items were transferred all the
// same, so the operator must see what did not reach the kitchen.
struct OutputFailure {
    QDateTime when;
    QString tableKey;
    QString waiter;
    int slot = 0;
    QString destination;
    QString reason;
    QStringList items; // "2 x Chopp 300ml", in ticket order
};

// A ticket or bill handed to the print system.
struct SentJob {
    QString title;
    QString queue;
    int jobId = 0;
    QString printerAsked;
    bool defaultPrinter = false;
    QString tableKey;
    QString waiter;
    int slot = -1; // -1 for a bill
    QStringList items;
    QDateTime sent;
};

// Something the relay set aside: a ticket, bill or queue row that failed and
// is tried again after a pause, until it goes through or the operator
// dismisses it. The rest of the relay goes on meanwhile.
struct RelayProblem {
    qint64 entryId = 0; // the journal entry, by which it is dismissed
    QDateTime since; // when the document was made
    QString what; // "pedido" (kitchen ticket) or "conta" (bill)
    QString tableKey;
    QString waiter;
    int slot = -1; // -1 for a bill
    QStringList items;
    QString reason; // the server's or printer's words
    int failures = 0;
    QDateTime nextTry;
};

// What the relay tells the operator. The window shows failed outputs as a
// notice that stays until dismissed, a cycle error in one message box, and the
// list of what is set aside.
class RelayNotices {
public:
    virtual ~RelayNotices() = default;
    virtual void outputFailed(const OutputFailure& failure) = 0;
    virtual void cycleFailed(const QString& message) = 0;
    // The whole list of what is set aside now, after every cycle that
    // changed it (empty when everything went through).
    virtual void problemsChanged(const QList<RelayProblem>& problems) { (void)problems; }
    // A cycle ran to its end: an error shown for an earlier cycle is over.
    virtual void cycleSucceeded() { }
    // A ticket or bill the print system accepted, to be followed until it
    // has printed. jobId is 0 when the channel does not know it.
    virtual void jobSent(const SentJob& job) { (void)job; }
    // A settings value the relay refused or cut (a font size out of range, a
    // line too long to print, a number that would print as infinite), with
    // the file and line it came from, in the operator's words.
    virtual void settingsProblem(const QString& message) { (void)message; }
    // Whether this copy relays from the interface database, told when it
    // changes: refusal is empty when it holds the database's lease, else why
    // it runs no pass ("outra cópia do programa está enviando deste banco
    // (usuário X em HOST, pasta P)").
    virtual void relayLeaseChanged(const QString& refusal) { (void)refusal; }
};
