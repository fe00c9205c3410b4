#pragma once

#include <functional>

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QTimer;
class QWidget;

// The dialog shown at start-up when the suite database cannot be reached at
// the server address of the network setup file. "Abortar" asks the program to
// end, "Conectar" (and the close box) just close it; either way start-up goes
// on with the local suite database.
//
// Nobody may be at the server PC to answer it: with a retry set, the dialog
// asks every few seconds whether the server answers now, and closes by
// itself when it does (serverAnswered), so start-up goes on with the server.
class TFormErro : public QDialog {
    Q_OBJECT

public:
    // serverNote follows "IP do servidor : " on the second line; start-up
    // passes the server address that failed.
    explicit TFormErro(const QString& serverNote = QString(), QWidget* parent = nullptr);

    QString serverNote() const { return m_serverNote; }

    static constexpr int kRetryIntervalMs = 5000;
    // Asks probe, on a thread of its own so the dialog stays responsive,
    // every intervalMs whether the server answers; when it does, the dialog
    // closes. probe must be safe to call on another thread and may outlive
    // the dialog (it is copied).
    using Probe = std::function<bool()>;
    void retry(Probe probe, int intervalMs = kRetryIntervalMs);
    bool serverAnswered() const { return m_serverAnswered; }
    int attempts() const { return m_attempts; }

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
    QLabel* RetryLabel = nullptr; // the retry's state, below the buttons

public slots:
    void Button1Click();
    void Button2Click();

private:
    void FormCreate();
    void probeNow();
    void probeDone(bool answered);

    QString m_serverNote;
    Probe m_probe;
    QTimer* m_retryTimer = nullptr;
    bool m_probing = false;
    bool m_serverAnswered = false;
    int m_attempts = 0;
};
