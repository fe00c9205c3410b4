/*
 * Lists the queue rows the relay cannot send, one line per row in six columns, under a heading
 * that says whether there are any. setRows replaces the whole list and rewrites the heading;
 * lines() reads the list back as text.
 */
#include "app/StuckRowsDialog.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "config/PrinterSlots.h"

namespace {

// These values serve as column indexes for setText and text(); ColumnCount must stay last so that
// the loops cover every column.
enum Column { Id, Table, Waiter, Slot, Item, Reason, ColumnCount };

} // namespace

StuckRowsDialog::StuckRowsDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("StuckRowsDialog"));
    setWindowTitle(QStringLiteral("Linhas que nunca serão enviadas"));
    auto* layout = new QVBoxLayout(this);
    m_heading = new QLabel(this);
    m_heading->setWordWrap(true);
    layout->addWidget(m_heading);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("StuckRowsList"));
    m_list->setRootIsDecorated(false);
    m_list->setColumnCount(ColumnCount);
    m_list->setHeaderLabels({ QStringLiteral("Id"), QStringLiteral("Mesa"), QStringLiteral("Garçom"),
        QStringLiteral("Imp"), QStringLiteral("Item"), QStringLiteral("Motivo") });
    layout->addWidget(m_list);
    auto* close = new QPushButton(QStringLiteral("Fechar"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);
    resize(640, 300);
    // Starting with an empty list sets the all-clear heading, so the dialog never shows a blank
    // heading before the first setRows.
    setRows({});
}

void StuckRowsDialog::setRows(const QList<StuckRow>& rows)
{
    // clear() deletes the previous items, so each call shows only the rows it is given.
    m_list->clear();
    for (const StuckRow& stuck : rows) {
        auto* item = new QTreeWidgetItem(m_list);
        // A missing id, table or waiter shows as "(nulo)", so it is not confused with an empty
        // value.
        item->setText(Id, stuck.row.id ? QString::number(*stuck.row.id) : QStringLiteral("(nulo)"));
        item->setText(Table, stuck.row.hasMesa ? stuck.row.mesa : QStringLiteral("(nulo)"));
        item->setText(Waiter, stuck.row.hasVend ? stuck.row.vend : QStringLiteral("(nulo)"));
        item->setText(Slot, stuck.row.imp);
        item->setText(Item, stuck.itemText());
        item->setText(Reason, stuck.reasonText());
    }
    // Widths are fitted after filling, so they match the new texts.
    for (int column = 0; column < ColumnCount; ++column)
        m_list->resizeColumnToContents(column);
    m_heading->setText(rows.isEmpty()
            ? QStringLiteral("Todas as linhas da fila dos tablets podem ser enviadas.")
            : QStringLiteral(
                "Estas linhas da fila dos tablets não combinam com nenhuma conta aberta, garçom ou "
                "impressora (%1) e ficarão na fila até serem corrigidas:")
                  .arg(QLatin1String(PrinterSlots::kRangeWords.data())));
}

QStringList StuckRowsDialog::lines() const
{
    QStringList out;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_list->topLevelItem(i);
        QStringList cells;
        for (int column = 0; column < ColumnCount; ++column)
            cells.append(item->text(column));
        // For example, a row with no id becomes one text starting "(nulo) | ", with the six cells
        // in column order.
        out.append(cells.join(QStringLiteral(" | ")));
    }
    return out;
}
