#include "output/PortFile.h"

#include <QByteArray>
#include <QFile>

#include "text/Windows1252.h"
#include "output/OutputChannels.h"

namespace {

[[noreturn]] void fail(const QString& what, const QString& path, const QString& reason)
{
    throw OutputError(QStringLiteral("%1 \"%2\": %3").arg(what, path, reason).toStdString());
}

} // namespace

void PrintToPort(const QString& path, const QStringList& lines)
{
    if (path.isEmpty())
        throw OutputError("Porta de impressão não informada.");

    const QByteArray bytes = Windows1252::encodeLines(lines);

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail(QStringLiteral("Não foi possível abrir a porta"), path, file.errorString());

    // The file closes when it goes out of scope, failure or not; flush first so
    // that a write the system refuses is reported rather than lost on close.
    if (file.write(bytes) != bytes.size() || !file.flush())
        fail(QStringLiteral("Não foi possível gravar na porta"), path, file.errorString());
    file.close();
    if (file.error() != QFileDevice::NoError)
        fail(QStringLiteral("Não foi possível gravar na porta"), path, file.errorString());
}
