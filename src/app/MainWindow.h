#pragma once

#include <exception>
#include <functional>
#include <memory>

#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "config/PrinterSettingsFile.h"
#include "output/OutputChannels.h"
#include "output/PrintDocument.h"
#include "relay/LiveSettings.h"
#include "relay/RelayNotices.h"

class DatabaseStartup;
class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QTimer;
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

    // The work of one relay cycle, run by Timer2Timer. Nothing by default.
    void setRelayCycle(std::function<void()> cycle) { m_relayCycle = std::move(cycle); }

    // The printer settings lines, loaded at start and written by the confirm
    // button; the relay reloads them from the file before every kitchen ticket.
    LineList& printerSettingsLines() { return m_printerSettings.lines(); }
    // The lines of the document being produced and their font.
    PrintDocument& printBuffer() { return m_printBuffer; }

    // Destination box 1 to 5: ComboBox1 (the bill) to ComboBox5.
    QComboBox* destinationBox(int box) const;

    // LiveSettings.
    QString destinationText(int box) const override; // ComboBox1 .. ComboBox5
    QString feedLinesText() const override; // Edit22
    QString portPath(int slot) const override; // Edit29 .. Edit33

    // RelayNotices. Failed outputs collect in a notice window that stays until
    // dismissed; a cycle error shows in one non-modal message box, reused.
    void outputFailed(const OutputFailure& failure) override;
    void cycleFailed(const QString& message) override;

    // What the notice window holds now, one line per failed output.
    QStringList noticeLines() const;
    bool noticesShown() const;
    void dismissNotices();
    // The cycle error box, when one was ever shown.
    QMessageBox* cycleErrorBox() const { return m_cycleErrorBox; }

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
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyDesignedLook();
    void createTimers();
    void FormCreate(DatabaseStartup& startup);
    void showConnectionError(const QString& address);
    void fillDestinationLists();
    void loadPrinterSettings();
    void showPrinterSettings(const PrinterSettings& settings);
    PrinterSettings printerSettingsOfFields() const;
    // Sets a radio group's index; when it changes, writes the switch as a
    // click would. Throws what the write throws.
    void setRadioIndex(int group, int index);
    void writeSwitch(int group);
    QButtonGroup* radioButtons(int group) const;
    QLineEdit* addressField(int printer) const; // Edit23 .. Edit27, printers 0 to 4
    QGroupBox* addressBox(int box) const; // GroupBox1 .. GroupBox5, boxes 1 to 5
    QLineEdit* portField(int slot) const; // Edit29 .. Edit33, slots 0 to 4
    void layoutBars();
    void showError(const QString& text);
    static QString errorText(const std::exception& error);

    std::unique_ptr<Ui::TFormPalms> m_ui;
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

    QWidget* m_noticeWindow = nullptr;
    QListWidget* m_noticeList = nullptr;
    QPointer<QMessageBox> m_cycleErrorBox;
    QString m_lastCycleError;
};
