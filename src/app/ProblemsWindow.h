#pragma once

#include <functional>

#include <QList>
#include <QStringList>
#include <QWidget>

#include "relay/RelayNotices.h"

class QLabel;

// What the operator chose for a problem's "Dispensar".
enum class DismissChoice {
    Cancel, // nothing
    DeliveredByHand, // "Já entregue à mão (não enviar)": the relay no longer sends it
    HideOnly, // "Ocultar da lista": off the list, still tried
};
class QPushButton;
class QTreeWidget;

// A tool window listing what the relay set aside: tickets, bills and queue
// rows that failed and wait for their next attempt, one line each with what
// it is, the table, waiter, slot, items, reason, failures and next attempt,
// and a "Dispensar" button that hands the problem to onDismiss (which asks
// the operator what to do: askDismiss).
class ProblemsWindow : public QWidget {
    Q_OBJECT

public:
    explicit ProblemsWindow(QWidget* parent);

    // Replaces the list; hidden: how many problems the operator hid that
    // still fail (the heading says so).
    void setProblems(const QList<RelayProblem>& problems, int hidden = 0);
    const QList<RelayProblem>& problems() const { return m_problems; }

    // One text per problem, as listed.
    QStringList lines() const;
    // The "Dispensar" button of a line, nullptr beyond the list.
    QPushButton* dismissButton(int line) const;

    // Called (after the click has been handled) with the problem dismissed.
    std::function<void(const RelayProblem&)> onDismiss;

    // Asks the operator, in a box with the choices and what each does, what
    // to do with the problem; a queue row (no ticket or bill recorded yet)
    // can only be hidden.
    static DismissChoice askDismiss(QWidget* parent, const RelayProblem& problem);

    // The operator's words for a problem, on one line.
    static QString describe(const RelayProblem& problem);

private:
    void fitWidth();
    QLabel* m_heading = nullptr;
    QTreeWidget* m_list = nullptr;
    QList<RelayProblem> m_problems;
};
