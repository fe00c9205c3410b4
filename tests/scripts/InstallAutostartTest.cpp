/*
 * Runs the install-autostart script from the source tree as a child process, with HOME pointed at
 * a temporary directory, and checks the files it writes there. run merges the script's output and
 * error streams and reports an abnormal exit as status -1. contentOf reads a file as UTF-8, or as
 * empty text if it cannot be opened. The first test installs, installs again, lets systemd-analyze
 * verify the unit where that tool exists, then removes everything. The second test checks the exit
 * statuses of refusals. Every call passes --no-systemctl.
 */
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// String literal concatenation joins the build-supplied ZELBOR_SOURCE_DIR with the script's path.
const QString kScript = QStringLiteral(ZELBOR_SOURCE_DIR "/scripts/install-autostart");

struct RunResult {
    int status = -1;
    QString output;
};

RunResult run(const QStringList& arguments, const QString& home)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Only HOME is replaced, so the script writes under the temporary directory while PATH and the
    // rest come from the test's environment.
    env.insert(QStringLiteral("HOME"), home);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(kScript, arguments);
    process.waitForFinished(30000);
    // A crash yields -1 instead of an exit code, and no expected status is -1.
    return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
        QString::fromLocal8Bit(process.readAll()) };
}

QString contentOf(const QString& path)
{
    QFile file(path);
    // A missing file reads as empty, so it fails the later content checks instead of stopping the
    // test.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A stand-in program: the script only needs an executable file.
QString fakeProgram(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("zelbor-tablet"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("#!/bin/sh\nexit 0\n");
    file.close();
    // The permissions are owner-only read, write and execute.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

} // namespace

// The service restarts the program after a crash, a kill or status 1, never
// after status 0 (the window closed, or a second copy refused), and never
// gives up; the autostart entry starts it with the session's display.
TEST(InstallAutostart, WritesAServiceThatRestartsOnlyAfterAFailure)
{
    QTemporaryDir home;
    QTemporaryDir bin;
    const QString program = fakeProgram(bin);
    const RunResult first = run({ QStringLiteral("--program"), program, QStringLiteral("--folder"),
                                    QStringLiteral("/srv/kavrin/bares"), QStringLiteral("--no-systemctl") },
        home.path());
    // Without a successful first install, none of the file checks below would mean anything.
    ASSERT_EQ(first.status, 0) << first.output.toStdString();

    const QString unitPath = home.filePath(QStringLiteral(".config/systemd/user/zelbor-tablet.service"));
    const QString entryPath = home.filePath(QStringLiteral(".config/autostart/zelbor-tablet.desktop"));
    const QString unit = contentOf(unitPath);
    const QString entry = contentOf(entryPath);
    // Each line is searched with a newline on both sides, so it must stand as a whole line.
    // "RestartSec=50", for example, would not satisfy "RestartSec=5".
    for (const QString& line : { QStringLiteral("ExecStart=") + program, QStringLiteral("Restart=on-failure"),
             QStringLiteral("RestartSec=5"), QStringLiteral("StartLimitIntervalSec=0"),
             QStringLiteral("Environment=KAVRIN_DIR=/srv/kavrin/bares"),
             QStringLiteral("WantedBy=graphical-session.target") })
        EXPECT_TRUE(unit.contains(QLatin1Char('\n') + line + QLatin1Char('\n'))) << line.toStdString();
    // Status 0 must stay a success: nothing may widen what counts as a failure.
    EXPECT_FALSE(unit.contains(QStringLiteral("Restart=always")));
    EXPECT_FALSE(unit.contains(QStringLiteral("RestartForceExitStatus")));
    EXPECT_FALSE(unit.contains(QStringLiteral("SuccessExitStatus")));
    EXPECT_TRUE(entry.startsWith(QStringLiteral("[Desktop Entry]\n")));
    EXPECT_TRUE(entry.contains(QStringLiteral("systemctl --user import-environment DISPLAY")));
    EXPECT_TRUE(entry.contains(QStringLiteral("systemctl --user start zelbor-tablet.service")));

    // Twice: the same files.
    ASSERT_EQ(run({ QStringLiteral("--program"), program, QStringLiteral("--folder"),
                      QStringLiteral("/srv/kavrin/bares"), QStringLiteral("--no-systemctl") },
                  home.path())
                  .status,
        0);
    // Comparing with the first run's text shows that a second install rewrites the unit
    // identically.
    EXPECT_EQ(contentOf(unitPath), unit);

    // systemd's own check of the unit, where systemd is installed.
    const QString analyze = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
    // This check is skipped where systemd-analyze is not on PATH.
    if (!analyze.isEmpty()) {
        QProcess verify;
        verify.setProcessChannelMode(QProcess::MergedChannels);
        verify.start(analyze, { QStringLiteral("verify"), unitPath });
        ASSERT_TRUE(verify.waitForFinished(30000));
        const QString said = QString::fromLocal8Bit(verify.readAll());
        EXPECT_EQ(verify.exitCode(), 0) << said.toStdString();
    }

    const RunResult removed
        = run({ QStringLiteral("--remove"), QStringLiteral("--no-systemctl") }, home.path());
    EXPECT_EQ(removed.status, 0) << removed.output.toStdString();
    // Removal must take away both files the install wrote.
    EXPECT_FALSE(QFileInfo::exists(unitPath));
    EXPECT_FALSE(QFileInfo::exists(entryPath));
}

TEST(InstallAutostart, RefusesAProgramThatIsNotBuiltAndPathsSystemdWouldMisread)
{
    QTemporaryDir home;
    // A program path that does not exist makes the script exit with status 1.
    EXPECT_EQ(run({ QStringLiteral("--program"), QStringLiteral("/nonexistent/zelbor-tablet"),
                      QStringLiteral("--no-systemctl") },
                  home.path())
                  .status,
        1);
    QTemporaryDir bin;
    const QString program = fakeProgram(bin);
    // A folder containing a space makes the script exit with status 2, distinct from the
    // missing-program status.
    EXPECT_EQ(run({ QStringLiteral("--program"), program, QStringLiteral("--folder"), QStringLiteral("/a b"),
                      QStringLiteral("--no-systemctl") },
                  home.path())
                  .status,
        2);
    // Neither refused call leaves a unit file behind.
    EXPECT_FALSE(
        QFileInfo::exists(home.filePath(QStringLiteral(".config/systemd/user/zelbor-tablet.service"))));
}
