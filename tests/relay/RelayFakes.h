#pragma once

#include <array>

#include <QDateTime>
#include <QList>
#include <QStringList>

#include "config/PrinterSlots.h"
#include "output/OutputChannels.h"
#include "output/PortFile.h"
#include "relay/Clock.h"
#include "relay/LiveSettings.h"
#include "relay/RelayNotices.h"

// The settings window's fields as plain values, as many as the printer
// slots' table has; a box or slot outside it reads as empty, as in the window.
struct FakeSettings : LiveSettings {
    std::array<QString, PrinterSlots::kBoxCount + 1> boxes; // 1..5
    QString feed = QStringLiteral("7");
    std::array<QString, PrinterSlots::kSlotCount> ports; // slots 0..4 (5 has no field)
    QString destinationText(int box) const override
    {
        return PrinterSlots::isBox(box) ? boxes[box] : QString();
    }
    QString feedLinesText() const override { return feed; }
    QString portPath(int slot) const override
    {
        return PrinterSlots::hasPortField(slot) ? ports[slot] : QString();
    }
};

// Records every document sent; port files are written for real so that their
// bytes can be checked. A printer named in failingPrinters fails.
struct RecordingOutputs : OutputChannels {
    struct Sent {
        QString channel; // "viewer", "port" or "printer"
        QString target; // path or printer name
        QStringList preamble;
        QStringList lines;
        int pointSize = 0;
        QString title; // the print job's title
    };
    QList<Sent> sent;
    QStringList failingPrinters;
    QStringList acceptedTitles; // jobs the print system reports as accepted

    void showInViewer(const QString& text) override
    {
        sent.append({ QStringLiteral("viewer"), QString(), {}, text.split(QStringLiteral("\r\n")), 0 });
    }
    void printToPort(const QString& path, const QStringList& lines) override
    {
        PrintToPort(path, lines);
        sent.append({ QStringLiteral("port"), path, {}, lines, 0 });
    }
    void printToPrinter(const QString& name, const PrintFont& font, const QStringList& preamble,
        const QStringList& lines) override
    {
        if (failingPrinters.contains(name))
            throw OutputError("impressora fora de linha");
        sent.append({ QStringLiteral("printer"), name, preamble, lines, font.pointSize });
    }
    PrintedJob printJob(const QString& name, const PrintFont& font, const QStringList& preamble,
        const QStringList& lines, const QString& title) override
    {
        printToPrinter(name, font, preamble, lines);
        sent.last().title = title;
        acceptedTitles.append(title);
        return PrintedJob { name, static_cast<int>(sent.size()), false };
    }
    bool jobAccepted(const QString&, const QString& title, const QDateTime&) override
    {
        return acceptedTitles.contains(title);
    }
};

struct RecordingNotices : RelayNotices {
    QList<OutputFailure> failures;
    QStringList cycleErrors;
    QList<RelayProblem> problems; // the list as last reported
    void outputFailed(const OutputFailure& f) override { failures.append(f); }
    void cycleFailed(const QString& message) override { cycleErrors.append(message); }
    void problemsChanged(const QList<RelayProblem>& now) override { problems = now; }
};

struct FixedClock : Clock {
    QDateTime moment { QDate(2024, 12, 9), QTime(21, 5, 33) };
    QDateTime now() const override { return moment; }
};
