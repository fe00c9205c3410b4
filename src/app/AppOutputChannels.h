#pragma once

#include "output/OutputChannels.h"

// The program's real channels: the print viewer window, port files and the
// installed printers.
class AppOutputChannels : public OutputChannels {
public:
    void showInViewer(const QString& text) override;
    void printToPort(const QString& path, const QStringList& lines) override;
    void printToPrinter(const QString& printerName, const PrintFont& font, const QStringList& preamble,
        const QStringList& lines) override;
    PrintedJob printJob(const QString& printerName, const PrintFont& font, const QStringList& preamble,
        const QStringList& lines, const QString& jobTitle) override;
    bool jobAccepted(const QString& jobTitle) override;
};
