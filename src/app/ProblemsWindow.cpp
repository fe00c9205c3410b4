/*
 * Lists the relay's failed items in a tool window, one row per RelayProblem, with a "Dispensar"
 * button in the first column. It also supplies the question box and one-line texts used around
 * that list. setProblems keeps a copy of the list, rebuilds every row and its button, sizes the
 * columns, widens the window and rewrites the heading; lines() and describe() turn the stored
 * problems into text. A button click reaches onDismiss only through a zero-delay timer, because
 * dismissing rebuilds the list and deletes the clicked button. askDismiss returns a DismissChoice
 * and offers "delivered by hand" only when the problem has a nonzero entryId.
 */
#include "app/ProblemsWindow.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// "Dispensar" comes first: in view however narrow the window or the screen.
enum Column { Action, Since, What, Table, Waiter, Slot, Items, Reason, Failures, NextTry, ColumnCount };

// A negative slot means the problem has no slot: -1 gives "-", and 2 gives "2".
QString slotText(int slot)
{
    return slot < 0 ? QStringLiteral("-") : QString::number(slot);
}

// Long texts (items, the server's reason) are cut to these widths; the whole
// text is in the cell's tool tip.
constexpr int kItemsWidth = 220;
constexpr int kReasonWidth = 280;

// An invalid moment gives "-". Valid ones show day and month with seconds but no year.
QString timeText(const QDateTime& moment)
{
    return moment.isValid() ? moment.toString(QStringLiteral("dd/MM hh:mm:ss")) : QStringLiteral("-");
}

} // namespace

ProblemsWindow::ProblemsWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("ProblemsWindow"));
    setWindowTitle(QStringLiteral("Pendências do envio"));
    auto* layout = new QVBoxLayout(this);
    m_heading = new QLabel(this);
    m_heading->setObjectName(QStringLiteral("ProblemsHeading"));
    m_heading->setWordWrap(true);
    layout->addWidget(m_heading);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("ProblemList"));
    m_list->setRootIsDecorated(false);
    m_list->setColumnCount(ColumnCount);
    // The header labels must follow the Column order; the Action column's header is left blank.
    m_list->setHeaderLabels({ QString(), QStringLiteral("Desde"), QStringLiteral("O quê"),
        QStringLiteral("Mesa"), QStringLiteral("Garçom"), QStringLiteral("Imp"), QStringLiteral("Itens"),
        QStringLiteral("Motivo"), QStringLiteral("Falhas"), QStringLiteral("Próxima tentativa") });
    // With the last section not stretched, the widths that setProblems sets are kept exactly as
    // set.
    m_list->header()->setStretchLastSection(false);
    layout->addWidget(m_list);
    auto* close = new QPushButton(QStringLiteral("Fechar"), this);
    // "Fechar" only hides the window; the list and its problems stay in place for the next show.
    connect(close, &QPushButton::clicked, this, &QWidget::hide);
    layout->addWidget(close, 0, Qt::AlignRight);
    resize(820, 260);
    // Starting from an empty list shows the "nothing set aside" heading and sizes the columns to
    // their headers.
    setProblems({});
}

DismissChoice ProblemsWindow::askDismiss(QWidget* parent, const RelayProblem& p)
{
    QString what = QStringLiteral("%1 da mesa %2, garçom %3").arg(p.what, p.tableKey, p.waiter);
    if (p.slot >= 0)
        what += QStringLiteral(", imp %1").arg(p.slot);
    if (!p.items.isEmpty())
        what += QStringLiteral(" (%1)").arg(p.items.join(QStringLiteral("; ")));
    QMessageBox box(QMessageBox::Question, QStringLiteral("Dispensar"), QString(), QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("DismissChoice"));
    QPushButton* byHand = nullptr;
    // A nonzero entryId means a ticket or bill is already recorded; only then is the "delivered by
    // hand" button added. A queue row can only be hidden.
    if (p.entryId != 0) {
        box.setText(QStringLiteral("%1\n\nMotivo: %2\n\n"
                                   "\"Já entregue à mão\": não será mais enviado; fica no histórico como "
                                   "descartado pelo operador, e os itens seguem para o Zelbor.\n"
                                   "\"Ocultar da lista\": sai desta lista, mas continua sendo tentado e "
                                   "sai na impressora quando ela voltar.")
                        .arg(what, p.reason));
        byHand = box.addButton(QStringLiteral("Já entregue à mão (não enviar)"), QMessageBox::DestructiveRole);
    } else {
        box.setText(QStringLiteral("%1\n\nMotivo: %2\n\n"
                                   "\"Ocultar da lista\": sai desta lista, mas continua sendo tentado.")
                        .arg(what, p.reason));
    }
    QPushButton* hide = box.addButton(QStringLiteral("Ocultar da lista (continua tentando)"), QMessageBox::ActionRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole);
    // Cancel is the default, so pressing Enter changes nothing.
    box.setDefaultButton(cancel);
    box.exec();
    // byHand is tested first because it is null for queue rows. Without that check, a null
    // clickedButton, for example when the box is closed, would compare equal to it.
    if (byHand && box.clickedButton() == byHand)
        return DismissChoice::DeliveredByHand;
    if (box.clickedButton() == hide)
        return DismissChoice::HideOnly;
    return DismissChoice::Cancel;
}

QString ProblemsWindow::describe(const RelayProblem& p)
{
    QString text = QStringLiteral("%1 desde %2  mesa %3  garçom %4")
                       .arg(p.what, timeText(p.since), p.tableKey, p.waiter);
    if (p.slot >= 0)
        text += QStringLiteral("  imp %1").arg(p.slot);
    // The failure count decides singular or plural: 1 gives "1 falha" and 3 gives "3 falhas". An
    // invalid nextTry shows "-", and the items go on a second, indented line.
    text += QStringLiteral(": %1 (%2 %3, próxima tentativa %4)")
                .arg(p.reason)
                .arg(p.failures)
                .arg(p.failures == 1 ? QStringLiteral("falha") : QStringLiteral("falhas"))
                .arg(p.nextTry.isValid() ? p.nextTry.toString(QStringLiteral("hh:mm:ss"))
                                         : QStringLiteral("-"));
    if (!p.items.isEmpty())
        text += QStringLiteral("\n    itens: ") + p.items.join(QStringLiteral("; "));
    return text;
}

void ProblemsWindow::setProblems(const QList<RelayProblem>& problems, int hidden)
{
    // The copy backs problems() and lines(). clear() deletes the old rows along with their
    // buttons.
    m_problems = problems;
    m_list->clear();
    for (int i = 0; i < problems.size(); ++i) {
        const RelayProblem& p = problems[i];
        auto* item = new QTreeWidgetItem(m_list);
        item->setText(Since, timeText(p.since));
        item->setText(What, p.what);
        item->setText(Table, p.tableKey);
        item->setText(Waiter, p.waiter);
        item->setText(Slot, slotText(p.slot));
        item->setText(Items, p.items.join(QStringLiteral("; ")));
        // The cell joins the items with "; ", while the tool tip puts each item on its own line.
        item->setToolTip(Items, p.items.join(QLatin1Char('\n')));
        item->setText(Reason, p.reason);
        item->setToolTip(Reason, p.reason);
        item->setText(Failures, QString::number(p.failures));
        item->setText(
            NextTry, p.nextTry.isValid() ? p.nextTry.toString(QStringLiteral("hh:mm:ss")) : QString());
        // The button has no parent here; setItemWidget gives it to the list, and it is deleted
        // with its row.
        auto* dismiss = new QPushButton(QStringLiteral("Dispensar"));
        dismiss->setObjectName(QStringLiteral("ProblemDismiss"));
        dismiss->setToolTip(QStringLiteral("Pergunta o que fazer: já entregue à mão (não enviar mais) ou "
                                           "só ocultar da lista (continua sendo tentado)."));
        m_list->setItemWidget(item, Action, dismiss);
        // The lambdas capture p by value, so the callback still has its problem after m_problems
        // is replaced.
        connect(dismiss, &QPushButton::clicked, this, [this, p] {
            // After the click is over: dismissing rebuilds this list, and
            // with it this button.
            QTimer::singleShot(0, this, [this, p] {
                if (onDismiss)
                    onDismiss(p);
            });
        });
    }
    for (int column = 0; column < ColumnCount; ++column)
        m_list->resizeColumnToContents(column);
    // The columns first fit their contents, then Items and Reason are capped; an Items column 500
    // pixels wide drops to 220.
    m_list->setColumnWidth(Items, qMin(m_list->columnWidth(Items), kItemsWidth));
    m_list->setColumnWidth(Reason, qMin(m_list->columnWidth(Reason), kReasonWidth));
    // The Action column keeps room for the button plus 8 pixels. This happens only when there is a
    // row, since dismissButton(0) is null on an empty list.
    if (const QPushButton* button = dismissButton(0))
        m_list->setColumnWidth(Action, qMax(m_list->columnWidth(Action), button->sizeHint().width() + 8));
    // The window is widened only after every column width is final.
    fitWidth();
    QString heading = problems.isEmpty()
        ? QStringLiteral("Nada está separado: nenhum pedido ou conta espera nova tentativa.")
        : QStringLiteral("Estes pedidos e contas falharam e são tentados de novo a cada pouco; "
                         "o resto do envio continua normalmente:");
    // What was only hidden still fails: the list does not pretend otherwise.
    if (hidden > 0)
        heading += QStringLiteral(" Ocultos da lista e ainda falhando: %1 (continuam sendo tentados).").arg(hidden);
    m_heading->setText(heading);
}

// Wide enough that every column is in view without scrolling, as far as the
// screen allows; never narrower than it is.
void ProblemsWindow::fitWidth()
{
    // For example, columns totalling 900, margins of 9 and 9, and a 1-pixel frame give a chrome of
    // 20. With a 15-pixel scroll bar plus 4, that wants 939. On a screen 1366 wide the cap is
    // 1326, so an 820-wide window grows to 939.
    int columns = 0;
    for (int column = 0; column < ColumnCount; ++column)
        columns += m_list->columnWidth(column);
    const QMargins margins = layout() ? layout()->contentsMargins() : QMargins();
    const int chrome = margins.left() + margins.right() + 2 * m_list->frameWidth();
    int wanted = columns + chrome + m_list->verticalScrollBar()->sizeHint().width() + 4;
    // Before the window is shown, screen() can be null, so the primary screen is used instead.
    if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
        wanted = qMin(wanted, screen->availableGeometry().width() - 40);
    // The width only ever grows; a window the operator made wider is left as it is.
    if (wanted > width())
        resize(wanted, height());
}

// The lines come in the same order as the rows on screen.
QStringList ProblemsWindow::lines() const
{
    QStringList out;
    for (const RelayProblem& p : m_problems)
        out.append(describe(p));
    return out;
}

QPushButton* ProblemsWindow::dismissButton(int line) const
{
    // topLevelItem gives nullptr for any line out of range, negative included. qobject_cast gives
    // nullptr if the cell holds no button.
    QTreeWidgetItem* item = m_list->topLevelItem(line);
    return item ? qobject_cast<QPushButton*>(m_list->itemWidget(item, Action)) : nullptr;
}
