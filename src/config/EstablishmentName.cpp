#include "config/EstablishmentName.h"

#include <exception>

#include "config/LineList.h"
#include "config/SettingsFolder.h"

QString ReadEstablishmentName()
{
    LineList establishment;
    try {
        if (establishment.load(SettingsFolder::file(QString::fromLatin1(SettingsFolder::kEstablishment))))
            return establishment.line(0);
    } catch (const std::exception&) {
        // Documents print a blank line where the name goes.
    }
    return QString();
}
