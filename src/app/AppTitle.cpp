/*
 * Keeps the application title in a function-local static string that get reads and set replaces.
 */
#include "app/AppTitle.h"

namespace {

QString& title()
{
    static QString value;
    return value;
}

} // namespace

namespace AppTitle {

QString get()
{
    return title();
}

void set(const QString& value)
{
    title() = value;
}

} // namespace AppTitle
