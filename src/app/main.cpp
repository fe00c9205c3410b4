#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>

#include "app/AppOutputChannels.h"
#include "app/AppTitle.h"
#include "app/AquaLightSlate.h"
#include "app/ConnectionErrorDialog.h"
#include "app/JobFollowing.h"
#include "app/MainWindow.h"
#include "app/QtTranslations.h"
#include "app/SingleInstance.h"
#include "config/DatabaseLogin.h"
#include "config/SettingsFolder.h"
#include "config/SupportLog.h"
#include "db/Databases.h"
#include "db/DbError.h"
#include "db/FbClient.h"
#include "db/OperatorErrorText.h"
#include "db/Startup.h"
#include "output/print/JobWatcher.h"
#include "relay/Clock.h"
#include "relay/RelayContext.h"
#include "relay/RelayCycle.h"

namespace {

// Start-up cannot go on. Nobody may be there to read it: the box closes by
// itself after a minute, and the program ends (with status 1, so a service
// manager starts it again).
void showStartupError(const QString& text)
{
    constexpr int kUnattendedCloseMs = 60000;
    QMessageBox box(QMessageBox::Critical, AppTitle::get(), text, QMessageBox::Ok);
    QTimer::singleShot(kUnattendedCloseMs, &box, &QMessageBox::accept);
    box.exec();
}

int g_signalSocket[2] = { -1, -1 };

void onTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalSocket[1], &byte, 1);
}

// SIGTERM and SIGINT end the event loop, so the program leaves the way closing
// its window does. (The database client library catches both signals for
// itself and would otherwise leave the process running.)
void endOnTerminationSignals(QApplication& app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalSocket) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalSocket[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char byte;
        [[maybe_unused]] const ssize_t got = ::read(g_signalSocket[0], &byte, 1);
        QCoreApplication::exit(0);
    });
    struct sigaction action { };
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

} // namespace

// The command line is not read.
int main(int argc, char** argv)
{
    // One copy per settings folder whatever the user (two relays on the same
    // databases would print and move every order twice), and one per user.
    // Both locks are held until the process ends. A copy that cannot set them
    // up safely says why and does not run unprotected.
    InstanceLocks locks(QStringLiteral("InterfaceZelborTablet"), SettingsFolder::path());
    const SingleInstance::Result lock = locks.acquire();

    // The log for the support technician; the database password (the
    // default one and the site's own) never reaches it.
    SupportLog log(SettingsFolder::path());
    log.addSecret(QString::fromLatin1(DatabaseLogin::kDefaultPassword));
    log.addSecret(QString::fromLatin1(DatabaseLogin::current().password));
    SupportLog::install(&log);

    QApplication app(argc, argv);
    // Qt's own dialogs and buttons speak Portuguese, as the program does.
    InstallQtTranslations(app);
    AquaLightSlate::apply(app);

    if (lock == SingleInstance::Result::AlreadyRunning) {
        log.write(LogKind::kStart,
            QStringLiteral("outra cópia já está em execução: esta não inicia (pid %1)")
                .arg(QCoreApplication::applicationPid()));
        QMessageBox refusal(QMessageBox::Information, QStringLiteral("Informação do Sistema"),
            QStringLiteral("Você não pode executar outra cópia do aplicativo."), QMessageBox::Ok);
        refusal.exec();
        return 0;
    }
    if (lock == SingleInstance::Result::Unavailable) {
        log.write(LogKind::kError, QStringLiteral("trava de cópia única: ") + locks.error());
        const QString text = QStringLiteral("Não foi possível verificar se outra cópia do aplicativo está "
                                            "em execução.\n\n")
            + locks.error();
        std::fprintf(stderr, "zelbor-tablet: %s\n", locks.error().toLocal8Bit().constData());
        QMessageBox box(
            QMessageBox::Critical, QStringLiteral("Informação do Sistema"), text, QMessageBox::Ok);
        box.exec();
        return 1;
    }

    AppTitle::set(QStringLiteral("Zelbor 20plus"));
    log.write(LogKind::kStart,
        QStringLiteral("programa iniciado (pid %1, pasta %2)")
            .arg(QCoreApplication::applicationPid())
            .arg(SettingsFolder::path()));
    auto ended = [&log](int status) {
        log.write(LogKind::kStop, QStringLiteral("programa encerrado (código %1)").arg(status));
        return status;
    };

    // The interface database is needed for everything; without it the program ends.
    Databases dbs;
    try {
        Startup::OpenInterfaceDatabase(dbs.LogonP);
    } catch (const std::exception& error) {
        const QString text = ErrorText(error);
        log.write(LogKind::kError,
            QStringLiteral("o banco da interface %1 não abriu: %2").arg(dbs.LogonP.attachString(), text));
        showStartupError(QStringLiteral("O banco de dados da interface (%1) não pôde ser aberto.\n\n%2")
                             .arg(dbs.LogonP.attachString(), OperatorErrorText(text)));
        return ended(1);
    }

    // The window's controls first, then its creation handler against the
    // databases; the start timer is armed when the handler is done.
    TFormPalms window;
    window.start(dbs);

    // The relay reads the window's fields as its live settings and reports to
    // it; the first cycle runs when the start timer has switched Timer2 on.
    AppOutputChannels outputs;
    outputs.setViewerWatch([&window](bool open) { window.viewerHolding(open); });
    SystemClock clock;
    RelayContext relay { dbs, window, outputs, window, clock, window.printerSettingsLines(),
        window.printBuffer(), RegionalSettings::system(), window.establishmentName() };
    // A long cycle lets the window answer between its steps (tickets, blocks
    // of statements); the relay timer is off meanwhile, so no second cycle
    // starts inside it.
    relay.pause = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 20); };
    RelayCycle cycle(relay);
    // The cycle reports its own errors and its recovery to the window.
    window.setRelayCycle([&cycle] { cycle.runReported(); });
    window.setRelay(&cycle, &outputs);
    // Print jobs are followed until they have printed, on the window's timer.
    JobWatcher jobs;
    window.setJobFollowing(JobFollowing::of(jobs));
    // "Abortar" in the connection error dialog asked to end: the event loop
    // ends as soon as it starts.
    if (TFormErro::terminationRequested())
        QTimer::singleShot(0, &app, [] { QCoreApplication::exit(0); });
    window.show();
    endOnTerminationSignals(app);
    app.exec();
    return ended(0);
}
