#pragma once

#include <QString>

// The application title: the caption of the program's message boxes. It is
// kept here rather than as Qt's application display name, which the platform
// would append to the caption of every window.
namespace AppTitle {

QString get();
void set(const QString& title);

} // namespace AppTitle
