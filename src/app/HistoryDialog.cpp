/*
 * Shows the relay journal for one day and lets the operator reprint an entry. The loader,
 * reprinter and optional job lookup are supplied by the caller. reload fills m_entries and the
 * tree together, so a line's index is also its entry's index. fillTargets fills m_targets and the
 * target combo together, so a combo index is also a target index. Selection, reprinting and the
 * per-line buttons all depend on these two pairings.
 */
#include "app/HistoryDialog.h"

#include <algorithm>
#include <exception>

#include <QColor>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "db/DbError.h"
#include "relay/ItemText.h"
#include "relay/JournalStatistics.h"

namespace {

// The order matches the header labels. Action is the last column and has no header; it only holds
// the per-line reprint button, which is why lines() stops before it.
enum Column { Time, Table, Waiter, Slot, Where, Items, State, Action, ColumnCount };

QString errorText(const std::exception& error)
{
    // A DbError gives its own text; any other exception gives what() decoded as UTF-8.
    if (const auto* db = dynamic_cast<const DbError*>(&error))
        return db->text();
    return QString::fromUtf8(error.what());
}

} // namespace

QString HistoryItemsText(const RelayJournal::Entry& entry, const RegionalSettings& rs)
{
    if (entry.kind == RelayJournal::Kind::Bill)
        return QStringLiteral("(conta da mesa)");
    QStringList items;
    for (const RelayJournal::Item& item : entry.items)
        items.append(ItemText(item.row, rs));
    return items.join(QStringLiteral("; "));
}

// Sends are joined with " + ". A blank destination shows "(impressora padrão)", and a port path is
// added in brackets. Only a send whose fallback source index is valid and earlier is marked as a
// fallback. For sends A then B with fallback {of 0, send 1}, the result is "A + → reserva B (no
// lugar de A)".
QString HistoryDestinationText(const RelayJournal::Entry& entry)
{
    QStringList destinations;
    for (int i = 0; i < entry.sends.size(); ++i) {
        const RelayJournal::Send& send = entry.sends[i];
        QString text
            = send.destination.trimmed().isEmpty() ? QStringLiteral("(impressora padrão)") : send.destination;
        if (!send.portPath.isEmpty())
            text += QStringLiteral(" (%1)").arg(send.portPath);
        // The send that went to the slot's fallback printer instead.
        if (i == entry.fallback.send && entry.fallback.of >= 0 && entry.fallback.of < i)
            text = QStringLiteral("→ reserva %1 (no lugar de %2)").arg(text, entry.sends[entry.fallback.of].destination);
        destinations.append(text);
    }
    return destinations.join(QStringLiteral(" + "));
}

HistoryDialog::HistoryDialog(
    Loader load, Reprinter reprint, const QStringList& printers, const QDate& today, QWidget* parent)
    : QDialog(parent)
    , m_load(std::move(load))
    , m_reprint(std::move(reprint))
    , m_printers(printers)
    , m_today(today)
{
    setObjectName(QStringLiteral("HistoryDialog"));
    setWindowTitle(QStringLiteral("Histórico de pedidos e contas"));
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Dia:"), this));
    m_day = new QComboBox(this);
    m_day->setObjectName(QStringLiteral("HistoryDay"));
    // The combo index equals the number of days back, which showDay and reload both rely on: 0 is
    // "Hoje" and 1 is "Ontem". Dates count from the today given at construction.
    for (int back = 0; back < JournalStatistics::kKeepDays; ++back) {
        const QString date = today.addDays(-back).toString(QStringLiteral("dd/MM/yyyy"));
        m_day->addItem(back == 0 ? QStringLiteral("Hoje (%1)").arg(date)
                : back == 1      ? QStringLiteral("Ontem (%1)").arg(date)
                                 : date);
    }
    top->addWidget(m_day);
    auto* refresh = new QPushButton(QStringLiteral("Atualizar"), this);
    top->addWidget(refresh);
    top->addStretch();
    layout->addLayout(top);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("HistoryList"));
    m_list->setRootIsDecorated(false);
    m_list->setColumnCount(ColumnCount);
    m_list->setHeaderLabels(
        { QStringLiteral("Hora"), QStringLiteral("Mesa"), QStringLiteral("Garçom"), QStringLiteral("Imp"),
            QStringLiteral("Destino"), QStringLiteral("Itens"), QStringLiteral("Situação"), QString() });
    m_list->header()->setStretchLastSection(false);
    layout->addWidget(m_list);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Reimprimir em:"), this));
    m_target = new QComboBox(this);
    m_target->setObjectName(QStringLiteral("ReprintTarget"));
    m_target->setMinimumWidth(220);
    bottom->addWidget(m_target);
    m_reprintButton = new QPushButton(QStringLiteral("Reimprimir"), this);
    m_reprintButton->setObjectName(QStringLiteral("ReprintButton"));
    bottom->addWidget(m_reprintButton);
    bottom->addStretch();
    auto* close = new QPushButton(QStringLiteral("Fechar"), this);
    bottom->addWidget(close);
    layout->addLayout(bottom);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("ReprintStatus"));
    m_status->setWordWrap(true);
    layout->addWidget(m_status);

    connect(m_day, &QComboBox::currentIndexChanged, this, [this] { reload(); });
    connect(refresh, &QPushButton::clicked, this, [this] { reload(); });
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this] { fillTargets(); });
    connect(m_reprintButton, &QPushButton::clicked, this, [this] { reprintSelected(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    resize(900, 420);
    // Runs with the default regional settings; setRegional and setJobLookup each reload again.
    reload();
}

void HistoryDialog::showDay(int daysBack)
{
    // Setting the index a combo already has emits no change, so the same day is reloaded
    // explicitly.
    if (m_day->currentIndex() == daysBack)
        reload();
    else
        m_day->setCurrentIndex(daysBack);
}

void HistoryDialog::setJobLookup(JobLookup lookup)
{
    m_jobLookup = std::move(lookup);
    reload();
}

void HistoryDialog::reload()
{
    // Asking the print system lets the window answer meanwhile: a second
    // reload then would empty the list under the first.
    if (m_loading)
        return;
    m_loading = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done { m_loading };
    // currentIndex is -1 when the combo is empty, so it is clamped to today. The day is the
    // half-open span [midnight, next midnight). The loader is given only the start, and entries
    // from later days are filtered out here.
    const int back = std::max(0, m_day->currentIndex());
    const QDateTime from(m_today.addDays(-back), QTime(0, 0));
    const QDateTime until = from.addDays(1);
    // Both are cleared before loading, so a failed load leaves an empty list with the error shown.
    m_entries.clear();
    m_list->clear();
    try {
        for (const RelayJournal::Entry& entry : m_load(from))
            if (entry.created < until)
                m_entries.append(entry);
        setStatus(
            m_entries.isEmpty() ? QStringLiteral("Nenhum pedido ou conta neste dia.") : QString(), false);
    } catch (const std::exception& error) {
        setStatus(QStringLiteral("O histórico não pôde ser lido: %1").arg(errorText(error)), true);
    }

    // One question to the print system for every job of the day.
    std::optional<QList<PrintJobFacts>> jobs;
    if (m_jobLookup) {
        QStringList titles;
        for (const RelayJournal::Entry& e : m_entries)
            titles.append(JobTitlesOf(e));
        if (!titles.isEmpty())
            jobs = m_jobLookup(titles);
    }
    for (int i = 0; i < m_entries.size(); ++i) {
        const RelayJournal::Entry& e = m_entries[i];
        const bool bill = e.kind == RelayJournal::Kind::Bill;
        const DocumentState state = DocumentStateOf(e, jobs);
        auto* item = new QTreeWidgetItem(m_list);
        item->setText(Time, e.created.toString(QStringLiteral("hh:mm:ss")));
        item->setText(Table, e.tableKey);
        item->setText(Waiter, e.waiterName);
        item->setText(Slot, bill ? QStringLiteral("conta") : QString::number(e.slot));
        item->setText(Where, HistoryDestinationText(e));
        item->setText(Items, HistoryItemsText(e, m_regional));
        item->setToolTip(
            Items, HistoryItemsText(e, m_regional).replace(QStringLiteral("; "), QStringLiteral("\n")));
        item->setText(State,
            e.reprintOf != 0 ? QStringLiteral("reimpressão: %1").arg(state.text) : state.text);
        QStringList tip;
        if (e.reprintOf != 0 && !e.reprintNote.isEmpty())
            tip.append(QStringLiteral("Primeira cópia: %1").arg(e.reprintNote));
        if (!e.error.isEmpty())
            tip.append(e.error);
        item->setToolTip(State, tip.join(QLatin1Char('\n')));
        // A failed state is checked after queued, so its colour wins if both are set.
        if (state.queued)
            item->setForeground(State, QColor(0xa0, 0x50, 0x00));
        if (state.failed) {
            item->setForeground(State, QColor(0xb0, 0, 0));
            // The button is owned by the tree once it is set as the item widget; clearing the list
            // deletes it.
            auto* again = new QPushButton(QStringLiteral("Reimprimir"));
            again->setObjectName(QStringLiteral("LineReprint"));
            m_list->setItemWidget(item, Action, again);
            connect(again, &QPushButton::clicked, this, [this, i] {
                // Deferred to the event loop because reprintSelected reloads, and the reload's
                // clear deletes this very button while its clicked signal would still be running.
                // The captured index refers to this reload's entries, and every reload rebuilds
                // the buttons.
                QTimer::singleShot(0, this, [this, i] {
                    selectLine(i);
                    reprintSelected();
                });
            });
        }
    }
    for (int column = 0; column < ColumnCount; ++column)
        m_list->resizeColumnToContents(column);
    // Selecting the first line fills the targets through currentItemChanged. The explicit
    // fillTargets call below covers an empty day, where no selection changes.
    if (!m_entries.isEmpty())
        m_list->setCurrentItem(m_list->topLevelItem(0));
    fillTargets();
}

QStringList HistoryDialog::lines() const
{
    QStringList out;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_list->topLevelItem(i);
        QStringList cells;
        for (int column = 0; column < Action; ++column)
            cells.append(item->text(column));
        out.append(cells.join(QStringLiteral(" | ")));
    }
    return out;
}

void HistoryDialog::selectLine(int line)
{
    if (QTreeWidgetItem* item = m_list->topLevelItem(line))
        m_list->setCurrentItem(item);
}

// Each combo item is added alongside a target, keeping the two lists parallel. The entry's own
// destinations come first, then every installed printer. With no line selected both stay empty,
// and the reprint button is disabled.
void HistoryDialog::fillTargets()
{
    m_targets.clear();
    m_target->clear();
    const int line = m_list->currentItem() ? m_list->indexOfTopLevelItem(m_list->currentItem()) : -1;
    if (line >= 0 && line < m_entries.size()) {
        for (const ReprintTarget& target : ReprintTargets(m_entries[line])) {
            m_targets.append(target);
            m_target->addItem(QStringLiteral("Destino do pedido: %1").arg(target.label()));
        }
        for (const QString& printer : m_printers) {
            m_targets.append(ReprintTarget::printer(printer));
            m_target->addItem(printer);
        }
    }
    m_reprintButton->setEnabled(!m_targets.isEmpty());
}

void HistoryDialog::setPrinters(const QStringList& printers)
{
    if (printers == m_printers)
        return;
    // The choice is restored by its visible text. If it has gone, the combo is left on the first
    // item that fillTargets added.
    const QString chosen = m_target->currentText();
    m_printers = printers;
    fillTargets();
    const int again = m_target->findText(chosen);
    if (again >= 0)
        m_target->setCurrentIndex(again);
}

void HistoryDialog::setRegional(const RegionalSettings& regional)
{
    m_regional = regional;
    reload();
}

QStringList HistoryDialog::targetLabels() const
{
    QStringList out;
    for (int i = 0; i < m_target->count(); ++i)
        out.append(m_target->itemText(i));
    return out;
}

void HistoryDialog::chooseTarget(int index)
{
    m_target->setCurrentIndex(index);
}

void HistoryDialog::reprintSelected()
{
    const int line = m_list->currentItem() ? m_list->indexOfTopLevelItem(m_list->currentItem()) : -1;
    const int target = m_target->currentIndex();
    // An empty day, no selection or an empty target list all end up here.
    if (line < 0 || line >= m_entries.size() || target < 0 || target >= m_targets.size()) {
        setStatus(QStringLiteral("Escolha um pedido e onde reimprimir."), true);
        return;
    }
    QString status;
    bool failed = false;
    try {
        status = m_reprint(m_entries[line], m_targets[target]);
    } catch (const std::exception& error) {
        status = QStringLiteral("A reimpressão falhou: %1").arg(errorText(error));
        failed = true;
    }
    // The reprint is a line of its own, and the first copy's state may
    // have changed.
    reload();
    setStatus(status, failed);
}

QPushButton* HistoryDialog::lineReprintButton(int line) const
{
    QTreeWidgetItem* item = m_list->topLevelItem(line);
    // Null for a line out of range, or for a line whose state is not failed, since only those get
    // a button.
    return item ? qobject_cast<QPushButton*>(m_list->itemWidget(item, Action)) : nullptr;
}

QString HistoryDialog::statusText() const
{
    return m_status->text();
}

void HistoryDialog::setStatus(const QString& text, bool failure)
{
    m_status->setText(text);
    // A non-failure text clears the red style left by an earlier failure.
    m_status->setStyleSheet(failure ? QStringLiteral("color: #b00000;") : QString());
}
