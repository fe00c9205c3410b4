#pragma once

#include <array>
#include <exception>
#include <functional>

#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "config/LineList.h"
#include "db/SwitchTable.h"
#include "output/OutputChannels.h"
#include "output/PrintDocument.h"
#include "relay/LiveSettings.h"
#include "relay/RelayNotices.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;
class QWidget;
struct Databases;

// The program's main window and settings screen.
//
// Construction builds every control, then runs the creation handler: the
// server address, the suite database (with the connection error dialog), the
// switch-table bootstrap, the application title, the destination lists and the
// printer settings file. An error escaping one of those steps is shown in a
// message box and skips the steps after it; the window is usable all the same.
// Only then is the start timer armed: two seconds later it switches the relay
// timer on, and from then on every two seconds one relay cycle runs.
//
// The interface database (dbs.LogonP) must be open before construction; the
// window keeps a reference to dbs, which must outlive it.
//
// The fields are the live settings the relay reads (LiveSettings); the relay
// reports what went wrong through RelayNotices.
class TFormPalms : public QMainWindow, public LiveSettings, public RelayNotices {
    Q_OBJECT

public:
    explicit TFormPalms(Databases& dbs, QWidget* parent = nullptr);
    ~TFormPalms() override;

    Databases& databases() { return m_dbs; }

    // The establishment's name: line 0 of empresa.INI in the settings folder as
    // read at start-up, empty when the file is missing or unreadable.
    QString establishmentName() const { return m_establishmentName; }

    // The work of one relay cycle, run by Timer2Timer. Nothing by default.
    void setRelayCycle(std::function<void()> cycle) { m_relayCycle = std::move(cycle); }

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

    // Controls, named as in the window's design.
    std::array<QComboBox*, 5> destinationBoxes {}; // ComboBox1 .. ComboBox5
    QComboBox* ComboBox1 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QComboBox* ComboBox3 = nullptr;
    QComboBox* ComboBox4 = nullptr;
    QComboBox* ComboBox5 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QLineEdit* Edit22 = nullptr; // feed lines
    QLineEdit* Edit23 = nullptr; // network addresses of printers 0 to 4
    QLineEdit* Edit24 = nullptr;
    QLineEdit* Edit25 = nullptr;
    QLineEdit* Edit26 = nullptr;
    QLineEdit* Edit27 = nullptr;
    QLineEdit* Edit28 = nullptr; // kitchen font size
    QLineEdit* Edit29 = nullptr; // port paths of slots 0 to 4
    QLineEdit* Edit30 = nullptr;
    QLineEdit* Edit31 = nullptr;
    QLineEdit* Edit32 = nullptr;
    QLineEdit* Edit33 = nullptr;
    QGroupBox* RadioGroup1 = nullptr; // "Garçom pode fechar conta?"
    QGroupBox* RadioGroup2 = nullptr; // "Ativar Promoção?"
    QPushButton* Button3 = nullptr; // "Confirmar/Gravar"
    QPushButton* BitBtn1 = nullptr; // "Fechar"
    QWidget* Panel1 = nullptr; // port panel
    std::array<QGroupBox*, 5> addressBoxes {}; // GroupBox1 .. GroupBox5
    QGroupBox* GroupBox1 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QGroupBox* GroupBox4 = nullptr;
    QGroupBox* GroupBox5 = nullptr;
    QTimer* Timer1 = nullptr; // address boxes refresh, 400 ms
    QTimer* Timer2 = nullptr; // relay, 2000 ms
    QTimer* Timer3 = nullptr; // start, 2000 ms, once

    // The printer settings lines, loaded at start-up and reloaded by the relay
    // before every kitchen ticket. (The shop and font settings lines live with
    // the close-account pass, which alone reads them.)
    LineList Memo2;
    // The lines of the document being produced and their font.
    PrintDocument PrintBuffer;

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
    void buildControls();
    void readEstablishmentName();
    void FormCreate();
    void showConnectionError(const QString& address);
    void fillDestinationLists();
    void loadPrinterSettings();
    // Sets a radio group's index; when it changes, writes the switch as a
    // click would. Throws what the write throws.
    void setRadioIndex(int group, int index);
    void writeSwitch(int group);
    void layoutBars();
    void showError(const QString& text);
    static QString errorText(const std::exception& error);

    Databases& m_dbs;
    SwitchTable m_fechar;
    SwitchTable m_promocao;
    std::function<void()> m_relayCycle;
    QString m_establishmentName;

    QWidget* m_client = nullptr;
    QWidget* m_topBar = nullptr;
    QWidget* m_bottomBar = nullptr;
    QButtonGroup* m_radio1 = nullptr;
    QButtonGroup* m_radio2 = nullptr;
    int m_enteredBox = 0; // the destination box that has the focus, 1 to 5

    QWidget* m_noticeWindow = nullptr;
    QListWidget* m_noticeList = nullptr;
    QPointer<QMessageBox> m_cycleErrorBox;
    QString m_lastCycleError;
};
