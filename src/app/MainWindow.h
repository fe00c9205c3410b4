#pragma once

#include <exception>
#include <functional>
#include <memory>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "app/JobFollowing.h"
#include "app/ProblemsWindow.h"
#include "config/FallbackSettings.h"
#include "config/PrinterSettingsFile.h"
#include "output/OutputChannels.h"
#include "output/PrintDocument.h"
#include "output/print/PrinterList.h"
#include "relay/RelayStatus.h"
#include "relay/LiveSettings.h"
#include "relay/NoticeBoard.h"
#include "relay/QueueReport.h"
#include "relay/RelayJournal.h"
#include "relay/RelayNotices.h"
#include "relay/Reprint.h"

class DatabaseStartup;
class HistoryDialog;
class JournalStatistics;
class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QLabel;
class QTimer;
class RelayCycle;
class SlotControls;
class StuckRowsDialog;
class Switches;
struct Databases;
struct PrinterSettings;

namespace Ui {
class TFormPalms;
}

// The program's main window and settings screen. Its fixed layout is the
// designer file MainWindow.ui; the controls keep their design names (ComboBox1,
// Edit22, RadioGroup1, Timer1, ...) as object names.
//
// Construction builds the controls only and opens nothing. start() then runs
// the creation handler: the server address, the suite database (with the
// connection error dialog), the switch-table bootstrap, the application title,
// the destination lists and the printer settings file. An error escaping one
// of those steps is shown in a message box and skips the steps after it; the
// window is usable all the same. Only then is the start timer armed: two
// seconds later it switches the relay timer on, and from then on every two
// seconds one relay cycle runs.
//
// The fields are the live settings the relay reads (LiveSettings); the relay
// reports what went wrong through RelayNotices.
//
// The free area at the left shows the state of the relay: its last cycle and
// how long it took, whether relaying has stopped and why, the items waiting
// in the tablet queue and relayed today, what is set aside, and the queue
// rows the relay will never take. The queue figures are read on a timer of
// the window's own, outside the relay cycle.
class TFormPalms : public QMainWindow, public LiveSettings, public RelayNotices {
    Q_OBJECT

public:
    explicit TFormPalms(QWidget* parent = nullptr);
    ~TFormPalms() override;

    // The creation handler, then the start timer; called once, right after
    // construction. The interface database (dbs.LogonP) must be open; the
    // window keeps a reference to dbs, which must outlive it. A window never
    // started shows and edits its fields but reads and writes no switch.
    void start(Databases& dbs);

    // The establishment's name: line 0 of empresa.INI in the settings folder as
    // read at start, empty when the file is missing or unreadable.
    QString establishmentName() const { return m_establishmentName; }

    // The work of one relay cycle, run by Timer2Timer. Nothing by default. A
    // cycle that returns without having reported a failure (cycleFailed)
    // counts as a success.
    void setRelayCycle(std::function<void()> cycle) { m_relayCycle = std::move(cycle); }

    // The relay whose problems the window lists and dismisses and whose
    // journal it shows as the history, and the channels reprints go through.
    // Both must outlive the window.
    void setRelay(RelayCycle* relay, OutputChannels* outputs);
    // The print jobs the relay sent are handed to following.watch, and every
    // two seconds following.poll tells which have not printed.
    void setJobFollowing(JobFollowing following);

    // The printer settings lines, loaded at start and written by the confirm
    // button; the relay reloads them from the file before every kitchen ticket.
    LineList& printerSettingsLines() { return m_printerSettings.lines(); }
    // The lines of the document being produced and their font.
    PrintDocument& printBuffer() { return m_printBuffer; }

    // Destination box 1 to 5: ComboBox1 (the bill) to ComboBox5, as the
    // printer slots' table names them; null outside the table or for a
    // control the form lacks.
    QComboBox* destinationBox(int box) const;
    // The controls the printer slots' table names and the form lacks; each
    // is skipped (and told in the log when the window is built).
    QStringList missingSlotControls() const;

    // LiveSettings.
    QString destinationText(int box) const override; // ComboBox1 .. ComboBox5
    QString feedLinesText() const override; // Edit22
    QString portPath(int slot) const override; // Edit29 .. Edit33

    // RelayNotices. Failed outputs, print jobs that have not printed and
    // refused settings values collect in a notice window that stays until
    // dismissed; a cycle error shows in one non-modal message box, reused,
    // and in the state panel as "Envio parado" until a cycle succeeds.
    void outputFailed(const OutputFailure& failure) override;
    void cycleFailed(const QString& message) override;
    void cycleSucceeded() override;
    void problemsChanged(const QList<RelayProblem>& problems) override;
    void jobSent(const SentJob& job) override;
    void settingsProblem(const QString& message) override;
    // Another copy of the program relays from the interface database: the
    // state panel says "Envio parado" and who, until this copy holds the
    // database's lease again.
    void relayLeaseChanged(const QString& refusal) override;

    // What the notice window holds now (NoticeBoard): the failed outputs
    // (the same failure again counts its attempts), the print jobs that
    // have not printed, then the settings values refused or cut.
    QStringList noticeLines() const;
    const NoticeBoard& noticeBoard() const { return m_board; }
    bool noticesShown() const;
    void dismissNotices();
    void showNotices();
    // The cycle error box, when one was ever shown.
    QMessageBox* cycleErrorBox() const { return m_cycleErrorBox; }

    // The print viewer was opened (true) or closed (false) by the relay's
    // channels: while it is open the relay waits, and the state panel says
    // "Envio em pausa: visualizador aberto desde hh:mm".
    void viewerHolding(bool open);
    // How many times a new failure brought the window to the front with a
    // sound.
    int alertCount() const { return m_alertCount; }

    // How the operator answers "Dispensar" for a problem (a box with the
    // choices unless a test says otherwise).
    void setDismissChooser(std::function<DismissChoice(const RelayProblem&)> chooser)
    {
        m_dismissChooser = std::move(chooser);
    }

    // What is set aside now, as listed.
    const QList<RelayProblem>& problems() const { return m_problems; }
    void showProblems();
    ProblemsWindow* problemsWindow() const { return m_problemsWindow; }
    // Today's tickets and bills, with reprint.
    void showHistory();
    HistoryDialog* historyDialog() const { return m_historyDialog; }
    // The queue rows the relay will never take.
    void showStuckRows();
    // "Reserva": the fallback printers of the kitchen slots (Reserva.INI).
    void showFallbacks();
    StuckRowsDialog* stuckRowsDialog() const { return m_stuckRowsDialog; }

    // Reads the queue figures and the items relayed today into the state
    // panel, and prunes the journal once a day; run by the report timer,
    // never while a relay cycle runs.
    void refreshQueueFigures();
    // Asks the job following which jobs have not printed; run every two
    // seconds.
    void pollJobs();
    // The queue figures last read.
    const QueueFigures& queueFigures() const { return m_queueFigures; }

    // Reads the print system's queues again; a queue added or removed
    // shows in the destination boxes and the reprint list. Run every five
    // seconds.
    void refreshPrinters();
    // The suite database in use, as the state panel names it; the local
    // one after a server that did not answer is shown in red.
    QString suiteDatabaseText() const;
    bool suiteDatabaseIsFallback() const { return m_suiteFallback; }

    // Item index of a radio group (RadioGroup1, RadioGroup2): 0, 1, or -1 when
    // no item is selected.
    int radioIndex(const QGroupBox* group) const;

public slots:
    void FormShow();
    void RadioGroup1Click();
    void RadioGroup2Click();
    void ComboBoxEnter(int box);
    void ComboBoxExit(int box);
    void Timer1Timer();
    void Timer2Timer();
    void Timer3Timer();
    void Button3Click();
    void BitBtn1Click();

protected:
    // One relay cycle; runs the function given to setRelayCycle.
    virtual void runRelayCycle();

    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyDesignedLook();
    void createTimers();
    void FormCreate(DatabaseStartup& startup);
    bool showConnectionError(const QString& address);
    void noteSuiteDatabase(const QString& address);
    void setPrinterEntries(int box, const QStringList& printers);
    void fillDestinationLists();
    void loadPrinterSettings();
    void showPrinterSettings(const PrinterSettings& settings);
    PrinterSettings printerSettingsOfFields() const;
    // Sets a radio group's index; when it changes, writes the switch as a
    // click would. Throws what the write throws.
    void setRadioIndex(int group, int index);
    void writeSwitch(int group);
    QButtonGroup* radioButtons(int group) const;
    QLineEdit* addressField(int printer) const; // Edit23 .. Edit27, printers 0 to 4 (boxes 1 to 5)
    QGroupBox* addressBox(int box) const; // GroupBox1 .. GroupBox5, boxes 1 to 5
    QLineEdit* portField(int slot) const; // Edit29 .. Edit33, slots 0 to 4
    void layoutBars();
    void keepNormalSize();
    void ensureNoticeWindow();
    void rebuildNotices();
    void updateStatePanel();
    // Brings the window to the front with a sound, once for failures that
    // come together.
    void alertNewFailure();
    QString newestFailureText() const;
    QString reprint(const RelayJournal::Entry& entry, const ReprintTarget& target);
    void dismissProblem(const RelayProblem& problem);
    void dismissProblem(const RelayProblem& problem, DismissChoice choice);
    void showError(const QString& text);
    static QString errorText(const std::exception& error);

    std::unique_ptr<Ui::TFormPalms> m_ui;
    std::unique_ptr<SlotControls> m_slotControls; // the printer slots' controls, by name
    QTimer* Timer1 = nullptr; // address boxes refresh, 400 ms
    QTimer* Timer2 = nullptr; // relay, 2000 ms
    QTimer* Timer3 = nullptr; // start, 2000 ms, once
    QButtonGroup* m_radio1 = nullptr; // items of RadioGroup1, ids 0 and 1
    QButtonGroup* m_radio2 = nullptr; // items of RadioGroup2
    int m_enteredBox = 0; // the destination box that has the focus, 1 to 5

    std::unique_ptr<Switches> m_switches; // set by start()
    PrinterSettingsFile m_printerSettings; // the lines of ImpPalm.INI (Memo2)
    PrintDocument m_printBuffer;
    std::function<void()> m_relayCycle;
    QString m_establishmentName;

    bool m_started = false; // start() ran
    bool m_settingsLoaded = false; // the creation handler got to the settings file
    QTimer* m_sizeGuard = nullptr; // brings a dragged window back to its size

    QWidget* m_noticeWindow = nullptr;
    QListWidget* m_noticeList = nullptr;
    NoticeBoard m_board;
    QPointer<QMessageBox> m_cycleErrorBox;

    PrinterList m_printerList;
    QList<QStringList> m_boxPrinters; // the printers each destination box lists now, boxes 1 to 5
    QTimer* m_printerTimer = nullptr; // print system's queues, 5 s
    QString m_suiteAddress; // the server address of the network setup file
    bool m_suiteFallback = false; // the server did not answer: the local suite database

    // State panel.
    RelayCycle* m_relay = nullptr;
    OutputChannels* m_outputs = nullptr;
    JobFollowing m_jobFollowing;
    QTimer* m_reportTimer = nullptr; // queue figures, 5 s
    QTimer* m_jobTimer = nullptr; // print jobs, 2 s
    Databases* m_dbs = nullptr;
    std::unique_ptr<QueueReport> m_queueReport;
    std::unique_ptr<JournalStatistics> m_journalStatistics;
    QueueFigures m_queueFigures;
    bool m_queueRead = false; // the figures were read at least once
    QString m_queueError; // why the queue could not be read, empty when it was
    int m_relayedToday = -1; // -1 before the first reading
    bool m_cycleRunning = false;
    RelayStatus m_status; // how the relay is doing: stops, recoveries, the lease
    bool m_cycleFailedNow = false; // the running cycle reported a failure
    QList<RelayProblem> m_allProblems; // as the relay reported them
    QList<RelayProblem> m_problems; // less those dismissed here
    QStringList m_hiddenProblems; // keys of problems dismissed here
    QList<qint64> m_listedProblemIds;
    ProblemsWindow* m_problemsWindow = nullptr;
    std::function<DismissChoice(const RelayProblem&)> m_dismissChooser;
    QDateTime m_viewerSince; // the print viewer holds the relay since
    int m_alertCount = 0;
    QDateTime m_lastAlert;
    HistoryDialog* m_historyDialog = nullptr;
    FallbackSettingsFile m_fallbackFile;
    StuckRowsDialog* m_stuckRowsDialog = nullptr;
};
