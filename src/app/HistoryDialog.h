#pragma once

#include <functional>
#include <optional>

#include <QDate>
#include <QDialog>
#include <QList>
#include <QStringList>

#include "output/PrintJobFacts.h"
#include "relay/RelayJournal.h"
#include "relay/DocumentState.h"
#include "relay/Reprint.h"
#include "text/RegionalSettings.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;

// The tickets, bills and reprints of one day (today unless the operator picks
// one of the days before), newest first: time, table, waiter, slot,
// destination, items and what became of it (DocumentStateOf: "na fila da
// impressora", "impresso", "descartado pelo operador", ...). Any of them can be printed again, to its own
// destination or to an installed printer; a line that failed has a
// "Reimprimir" button of its own.
class HistoryDialog : public QDialog {
    Q_OBJECT

public:
    // The journal's entries created since a moment, newest first; throws
    // what the database throws.
    using Loader = std::function<QList<RelayJournal::Entry>(const QDateTime& since)>;
    // Prints an entry again and returns what to tell the operator; throws
    // when it could not.
    using Reprinter = std::function<QString(const RelayJournal::Entry&, const ReprintTarget&)>;

    // What the print system holds of jobs by their titles; nullopt when it
    // could not be asked.
    using JobLookup = std::function<std::optional<QList<PrintJobFacts>>(const QStringList& titles)>;

    HistoryDialog(Loader load, Reprinter reprint, const QStringList& printers, const QDate& today,
        QWidget* parent = nullptr);

    // Reads the chosen day again.
    void reload();
    // Asks the print system about the jobs of every reload (none asked
    // without it: printer sends read "entregue à impressão").
    void setJobLookup(JobLookup lookup);
    // The installed printers offered as reprint targets, when they change;
    // the chosen target stays chosen while it is offered.
    void setPrinters(const QStringList& printers);
    // How quantities are written (as on the tickets); the system's settings
    // unless told otherwise.
    void setRegional(const RegionalSettings& regional);
    // Chooses the day: 0 today, 1 yesterday, ... up to the days the
    // journal keeps.
    void showDay(int daysBack);

    const QDate& today() const { return m_today; }
    const QList<RelayJournal::Entry>& entries() const { return m_entries; }
    // One text per listed entry, as shown.
    QStringList lines() const;
    // Selects a line; its destinations come first among the targets.
    void selectLine(int line);
    // The reprint targets offered for the selected line, as listed.
    QStringList targetLabels() const;
    void chooseTarget(int index);
    // Reprints the selected line to the chosen target.
    void reprintSelected();
    // The state shown for each listed entry.
    // The "Reimprimir" button of a failed line, nullptr for others.
    QPushButton* lineReprintButton(int line) const;
    QString statusText() const;

private:
    void fillTargets();
    void setStatus(const QString& text, bool failure);

    Loader m_load;
    JobLookup m_jobLookup;
    bool m_loading = false;
    Reprinter m_reprint;
    QStringList m_printers;
    QDate m_today;
    QList<RelayJournal::Entry> m_entries;
    QList<ReprintTarget> m_targets;
    RegionalSettings m_regional = RegionalSettings::system();

    QComboBox* m_day = nullptr;
    QTreeWidget* m_list = nullptr;
    QComboBox* m_target = nullptr;
    QPushButton* m_reprintButton = nullptr;
    QLabel* m_status = nullptr;
};

// The operator's words for an entry's items, destinations and slot.
QString HistoryItemsText(const RelayJournal::Entry& entry, const RegionalSettings& rs);
QString HistoryDestinationText(const RelayJournal::Entry& entry);
