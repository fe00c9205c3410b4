/*
 * Starts the built tablet program as a child process, headless through the offscreen Qt platform,
 * with the given settings folder in KAVRIN_DIR, and hands the QProcess to the caller.
 */
#include "support/ProgramProcess.h"

#include <QCoreApplication>
#include <QProcessEnvironment>

namespace testsupport {

std::unique_ptr<QProcess> StartProgram(const QString& settingsFolder)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KAVRIN_DIR"), settingsFolder);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process->setProcessEnvironment(env);
    // Only standard error goes to the test's own stderr; standard output stays readable through
    // the returned QProcess.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(QCoreApplication::applicationDirPath() + QStringLiteral("/../src/zelbor-tablet"), {});
    process->waitForStarted();
    return process;
}

} // namespace testsupport
