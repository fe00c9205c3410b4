// Settings benchmark: what reading the settings files costs each kitchen
// ticket and each bill, with files of normal size, with lines that bring a
// file to just under the size limit of settings files (1 MB), and with lines
// of ten million characters (files refused unread). Run by hand, not a test.
//
//   settings-bench [tickets]     (default 200)
//
// For each case it prints the median and the worst time of one ticket's (or
// one bill's) settings reading, in milliseconds.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "config/EstablishmentName.h"
#include "config/LineList.h"
#include "relay/BillSettingsReader.h"
#include "relay/KitchenTicket.h"
#include "support/TestDatabases.h"
#include "text/RegionalSettings.h"

namespace {

// Ten times the 1 MB settings limit, so any file holding one such line is over the limit whatever
// else it holds.
const int kHuge = 10 * 1024 * 1024;
// One line this long keeps a file of the benchmark's other lines under the
// limit; setup.INI gets two.
const int kLargest = static_cast<int>(kMaxSettingsFileBytes / 2) - 1024;

// Each line is written with a CRLF ending into an emptied file; a file that cannot be opened is
// only reported on stderr, and the run goes on.
void writeLines(const QString& path, const QList<QByteArray>& lines)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    for (const QByteArray& line : lines)
        file.write(line + "\r\n");
}

QList<QByteArray> printerSettings(const QByteArray& line0, const QByteArray& line13)
{
    QList<QByteArray> lines(19, QByteArray("Nao Imprimir"));
    lines[0] = line0;
    lines[13] = line13;
    return lines;
}

// Runs once the given number of times and prints the element at size / 2 of the sorted times as
// the median (for 50 runs, the 26th fastest) and the last as the worst; runs must be at least 1,
// or the sorted list is empty when indexed.
void report(const char* what, int runs, const std::function<void()>& once)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        once();
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("| %s | %d | %.3f | %.3f |\n", what, runs, ms[ms.size() / 2], ms.back());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // A missing argument gives 200; zero, a negative or a non-numeric argument gives 1.
    const int tickets = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    // Keeps the temporary folder as the settings folder for the whole run, so the
    // establishment-name case with no path reads the empresa.INI written into it.
    testsupport::SettingsFolderGuard folder(dir.path());

    const QString normal = dir.filePath(QStringLiteral("normal.INI"));
    const QString hugeName = dir.filePath(QStringLiteral("huge-name.INI"));
    const QString hugeSize = dir.filePath(QStringLiteral("huge-size.INI"));
    const QString largestName = dir.filePath(QStringLiteral("largest-name.INI"));
    const QString largestSize = dir.filePath(QStringLiteral("largest-size.INI"));
    writeLines(normal, printerSettings("Cozinha", "9"));
    writeLines(hugeName, printerSettings(QByteArray(kHuge, 'A'), "9"));
    writeLines(hugeSize, printerSettings("Cozinha", QByteArray(kHuge, '9')));
    // 2 * kLargest is the limit less 2048 bytes, which leaves room for the other 18 lines of 14
    // bytes each with CRLF (252 bytes).
    writeLines(largestName, printerSettings(QByteArray(2 * kLargest, 'A'), "9"));
    writeLines(largestSize, printerSettings("Cozinha", QByteArray(2 * kLargest, '9')));

    const QString setup = dir.filePath(QStringLiteral("setup.INI"));
    const QString largestSetup = dir.filePath(QStringLiteral("largest-setup.INI"));
    const QString fonte = dir.filePath(QStringLiteral("fonte.INI"));
    QList<QByteArray> setupLines(23, QByteArray());
    setupLines[1] = "10";
    setupLines[2] = "2,5";
    setupLines[22] = "Couvert";
    setupLines[0] = QByteArray(kLargest, 'S');
    setupLines[10] = QByteArray(kLargest, 'O');
    writeLines(largestSetup, setupLines);
    // Overwritten only after largest-setup.INI is written, so both setup cases share the same
    // other lines.
    setupLines[0] = QByteArray(kHuge, 'S');
    setupLines[10] = QByteArray(kHuge, 'O');
    writeLines(setup, setupLines);
    writeLines(fonte, { "9" });
    const QString largestEmpresa = dir.filePath(QStringLiteral("largest-empresa.INI"));
    writeLines(largestEmpresa, { QByteArray(2 * kLargest, 'E') });
    writeLines(dir.filePath(QStringLiteral("empresa.INI")), { QByteArray(kHuge, 'E') });

    // The files settle: a file changed within two seconds is always read again.
    QThread::msleep(2200);

    std::printf("| case | runs | median ms | worst ms |\n|---|---|---|---|\n");
    // Every result and every callback's string length is added here and printed as the checksum at
    // the end.
    int sink = 0;
    for (const auto& [name, path] : { std::pair { "normal ImpPalm.INI", normal },
             std::pair { "ImpPalm.INI, line 0 of 1 MB", largestName },
             std::pair { "ImpPalm.INI, line 13 of 1 MB digits", largestSize },
             std::pair { "ImpPalm.INI, line 0 of 10 MB (refused)", hugeName },
             std::pair { "ImpPalm.INI, line 13 of 10 MB digits (refused)", hugeSize } }) {
        LineList lines;
        const QByteArray loadCase = QByteArray("load + font size, ") + name;
        // Load is timed at most 50 times; refresh then runs on the same LineList already loaded,
        // over files left alone for more than two seconds.
        report(loadCase.constData(), std::min(tickets, 50), [&] {
            lines.load(path);
            // The callback's string length goes into sink like the font size.
            sink += KitchenFontSize(lines, [&](const QString& n) { sink += static_cast<int>(n.size()); });
        });
        const QByteArray refreshCase = QByteArray("refresh + font size, ") + name;
        report(refreshCase.constData(), tickets, [&] {
            lines.refresh(path);
            sink += KitchenFontSize(lines, [&](const QString& n) { sink += static_cast<int>(n.size()); });
        });
    }

    const RegionalSettings rs = RegionalSettings::brazilian();
    // One reader per case, shared by all of that case's runs; the bill's font size is the result
    // kept.
    const auto bill = [&](const char* what, const QString& path) {
        BillSettingsReader reader;
        report(what, std::min(tickets, 50), [&] {
            sink += reader
                        .forRequest(path, fonte, QStringLiteral("2"), rs,
                            [&](const QString& n) { sink += static_cast<int>(n.size()); })
                        .fontSize;
        });
    };
    bill("bill settings, setup.INI label and footer of 0.5 MB each", largestSetup);
    bill("bill settings, setup.INI label and footer of 10 MB each (refused)", setup);
    report("establishment name, empresa.INI of 1 MB (once at start-up)", 5, [&] {
        LineList name;
        name.load(largestEmpresa);
        sink += static_cast<int>(name.line(0).left(40).size());
    });
    // Takes no path: it reads empresa.INI from the settings folder, which holds the 10 MB file.
    report("establishment name, empresa.INI of 10 MB (refused; once at start-up)", 5,
        [&] { sink += static_cast<int>(ReadEstablishmentName().size()); });
    std::printf("\n(checksum %d)\n", sink);
    return 0;
}
