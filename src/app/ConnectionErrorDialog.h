#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QWidget;

// The dialog shown at start-up when the suite database cannot be reached at
// the server address of the network setup file. "Abortar" asks the program to
// end, "Conectar" (and the close box) just close it; either way start-up goes
// on with the local suite database.
class TFormErro : public QDialog {
    Q_OBJECT

public:
    // serverNote follows "IP do servidor : " on the second line; start-up
    // passes the server address that failed.
    explicit TFormErro(const QString& serverNote = QString(), QWidget* parent = nullptr);

    QString serverNote() const { return m_serverNote; }

    // Set by "Abortar". The program's event loop has not started yet when the
    // dialog runs, so the request is kept here and the entry point ends the
    // loop as soon as it starts.
    static bool terminationRequested();
    static void clearTerminationRequest();

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QPushButton* Button1 = nullptr; // "Abortar"
    QPushButton* Button2 = nullptr; // "Conectar"
    QWidget* Panel1 = nullptr; // network setup hints, kept out of view

public slots:
    void Button1Click();
    void Button2Click();

private:
    void FormCreate();

    QString m_serverNote;
};
