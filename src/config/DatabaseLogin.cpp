#include "config/DatabaseLogin.h"

#include <QtGlobal>

#include "config/SettingsFileBytes.h"
#include "config/SettingsFolder.h"

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// Line index of the file's bytes, its line end (CR LF, LF or CR) left off.
QByteArray lineOf(const QByteArray& bytes, int index)
{
    qsizetype start = 0;
    for (int line = 0; start <= bytes.size(); ++line) {
        qsizetype end = start;
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        if (line == index)
            return bytes.mid(start, end - start);
        if (end == bytes.size())
            break;
        start = end + (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n' ? 2 : 1);
    }
    return {};
}

// Why a file that holds a password may not be used: it is not the running
// user's own, or others may read or change it. Empty when it may.
QString exposure(const SettingsFileBytes& file)
{
#ifdef Q_OS_UNIX
    if (file.ownerId != ::geteuid())
        return QStringLiteral("pertence a outro usuário (uid %1)").arg(file.ownerId);
    if (file.permissions & 077)
        return QStringLiteral("pode ser lido ou alterado por outros usuários (modo %1; deve ser 600)")
            .arg(file.permissions, 3, 8, QLatin1Char('0'));
#else
    (void)file;
#endif
    return {};
}

} // namespace

DatabaseLogin DatabaseLogin::read(const QString& path, const SettingsNotice& notice)
{
    DatabaseLogin login;
    const QString kept = QStringLiteral("; arquivo ignorado, valem o usuário e a senha padrão");
    const SettingsFileBytes file = SettingsFileBytes::read(path);
    if (file.status == SettingsFileBytes::Status::Refused) {
        if (notice)
            notice(SettingsFileNotice(path, file.refusal + kept));
    } else if (file.status == SettingsFileBytes::Status::Read) {
        const QString exposed = exposure(file);
        if (!exposed.isEmpty()) {
            if (notice)
                notice(SettingsFileNotice(path, exposed + kept));
        } else {
            const QByteArray user = lineOf(file.bytes, 0);
            const QByteArray password = lineOf(file.bytes, 1);
            if (!user.isEmpty())
                login.user = user;
            if (!password.isEmpty())
                login.password = password;
        }
    }

    const QByteArray user = qgetenv("ISC_USER");
    const QByteArray password = qgetenv("ISC_PASSWORD");
    if (!user.isEmpty())
        login.user = user;
    if (!password.isEmpty())
        login.password = password;
    return login;
}

DatabaseLogin DatabaseLogin::current()
{
    // Read for every attachment; a refusal is told once until it changes.
    static QString told;
    return read(SettingsFolder::file(QString::fromLatin1(SettingsFolder::kDatabaseLogin)),
        [](const QString& notice) {
            if (notice == told)
                return;
            told = notice;
            qWarning("%s", qPrintable(notice));
        });
}
