#include "config/EstablishmentName.h"

#include <exception>

#include "config/LineList.h"
#include "config/SettingsFolder.h"

QString ReadEstablishmentName(const SettingsNotice& notice)
{
    LineList establishment;
    // load throws FileError, a std::exception, when the file exists but cannot be read.
    try {
        if (establishment.load(
                SettingsFolder::file(QString::fromLatin1(SettingsFolder::kEstablishment)), notice))
            return CutSettingsLine(establishment.line(0), kMaxEstablishmentNameLength,
                QString::fromLatin1(SettingsFolder::kEstablishment), 0,
                QStringLiteral("nome do estabelecimento"), notice);
    } catch (const std::exception&) {
        // Documents print a blank line where the name goes.
    }
    return QString();
}
