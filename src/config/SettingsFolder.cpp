#include "config/SettingsFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QtGlobal>

namespace SettingsFolder {

QString path()
{
#ifdef Q_OS_WIN
    return QStringLiteral("C:\\Kavrin\\Bares");
#else
    QString folder = qEnvironmentVariable("KAVRIN_DIR");
    if (folder.isEmpty())
        return QStringLiteral("/var/lib/kavrin/bares");
    while (folder.size() > 1 && (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))))
        folder.chop(1);
    return folder;
#endif
}

QString file(const QString& name)
{
    const QString folder = path();
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    const QString given = prefix + name;
    if (QFileInfo::exists(given))
        return given;

    // The files were named on a file system that ignores letter case; on one
    // that does not, an existing file with the same name in other case is
    // the one meant. Entries come sorted, so the pick is stable.
    const QDir dir(folder);
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return prefix + entry;
    }
    return given;
}

} // namespace SettingsFolder
