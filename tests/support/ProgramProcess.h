#pragma once

#include <memory>

#include <QProcess>
#include <QString>

namespace testsupport {

// Starts the real program (the build's src/zelbor-tablet, beside the test
// programs' folder) on the settings folder, without a display, its error
// output passed through; returns once it has started.
std::unique_ptr<QProcess> StartProgram(const QString& settingsFolder);

} // namespace testsupport
