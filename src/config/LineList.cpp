#include "config/LineList.h"

#include <algorithm>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include "config/FileError.h"
#include "config/SettingsFileBytes.h"
#include "text/Windows1252.h"

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF", 3);
const QByteArray kUtf16LeBom("\xFF\xFE", 2);
const QByteArray kUtf16BeBom("\xFE\xFF", 2);

[[noreturn]] void fail(const QString& action, const QString& path, const QString& reason)
{
    throw FileError(QStringLiteral("Cannot %1 \"%2\": %3").arg(action, path, reason).toStdString());
}

QString decodeUtf16(const QByteArray& bytes, QStringConverter::Encoding encoding)
{
    // The mark was taken off already; a second one is text and stays.
    QStringDecoder decoder(
        encoding, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

QByteArray encodeUtf16(const QString& text, QStringConverter::Encoding encoding)
{
    QStringEncoder encoder(encoding, QStringConverter::Flag::Stateless);
    return encoder.encode(text);
}

// CR LF, a lone LF and a lone CR each end a line; text after the last line
// end is one more line, a line end at the very end adds none.
QStringList splitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines.append(text.mid(start, i - start));
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

// A file whose times are this close to the moment it was read may change
// again without its times changing (file systems keep them in steps of a few
// milliseconds, some in steps of two seconds).
constexpr qint64 kSettleMs = 2000;

#ifdef Q_OS_UNIX

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Writes the bytes to a new file beside the path and renames it over the
// path. The rename replaces whatever the path names (a link included) as one
// step, so readers see the old file or the new one.
void writeReplacing(const QString& path, const QByteArray& bytes)
{
    const QFileInfo info(path);
    const QByteArray target = QFile::encodeName(path);
    const QByteArray folder = QFile::encodeName(info.absolutePath());

    // A regular file at the path hands its permissions and owner on; a new
    // file (or one replacing a link) gets the usual ones.
    struct stat old { };
    const bool replacesFile = ::lstat(target.constData(), &old) == 0 && S_ISREG(old.st_mode);

    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary
            = QFile::encodeName(info.absolutePath() + QLatin1Char('/') + QLatin1Char('.') + info.fileName()
                + QStringLiteral(".%1-%2.tmp").arg(::getpid()).arg(QRandomGenerator::global()->generate()));
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            fail(QStringLiteral("write"), path, systemError(errno));
    }
    if (fd < 0)
        fail(QStringLiteral("write"), path, systemError(EEXIST));

    const auto abandon = [&](int code) {
        ::close(fd);
        ::unlink(temporary.constData());
        fail(QStringLiteral("write"), path, systemError(code));
    };
    if (replacesFile) {
        // Only the owner's superuser may give the file away; anyone else
        // keeps the file theirs.
        [[maybe_unused]] const int given = ::fchown(fd, old.st_uid, old.st_gid);
        if (::fchmod(fd, old.st_mode & 07777) != 0)
            abandon(errno);
    }
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n
            = ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            abandon(errno);
        }
        written += n;
    }
    // On the disk before it takes the old file's place, so that a crash
    // after the rename cannot leave an empty file.
    if (::fsync(fd) != 0)
        abandon(errno);
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(temporary.constData());
        fail(QStringLiteral("write"), path, systemError(code));
    }
    if (::rename(temporary.constData(), target.constData()) != 0) {
        const int code = errno;
        ::unlink(temporary.constData());
        fail(QStringLiteral("write"), path, systemError(code));
    }
    // The rename itself on the disk.
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

#else

void writeReplacing(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        fail(QStringLiteral("write"), path, file.errorString());
    if (file.write(bytes) != bytes.size() || !file.commit())
        fail(QStringLiteral("write"), path, file.errorString());
}

#endif

} // namespace

LineList::Stamp LineList::stampOf(const QString& path)
{
    Stamp stamp;
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return stamp;
    stamp.path = path;
    stamp.size = info.size();
    stamp.modified = info.fileTime(QFileDevice::FileModificationTime);
    stamp.changed = info.fileTime(QFileDevice::FileMetadataChangeTime);
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime latest = std::max(stamp.modified, stamp.changed);
    stamp.trusted = stamp.modified.isValid() && latest.msecsTo(now) >= kSettleMs;
    return stamp;
}

bool LineList::refresh(const QString& path, const SettingsNotice& notice)
{
    const Stamp now = stampOf(path);
    if (now.size < 0)
        return false; // no file: the lines stay, as with load
    if (m_stamp.trusted && now.trusted && m_stamp.path == path && m_stamp.size == now.size
        && m_stamp.modified == now.modified && m_stamp.changed == now.changed)
        return true;
    return load(path, notice);
}

bool LineList::load(const QString& path, const SettingsNotice& notice)
{
    // Only a file counts: a missing path (or a folder of that name) leaves the
    // lines as they are.
    // Taken before the read: a change during the read gives other times.
    const Stamp stamp = stampOf(path);
    if (stamp.size < 0)
        return false;
    m_stamp = {};

    const SettingsFileBytes file = SettingsFileBytes::read(path);
    if (file.status == SettingsFileBytes::Status::Missing)
        return false;
    if (file.status == SettingsFileBytes::Status::Refused) {
        if (notice)
            notice(SettingsFileNotice(path,
                file.refusal
                    + (m_held ? QStringLiteral("; arquivo ignorado, valem os valores lidos antes")
                              : QStringLiteral("; arquivo ignorado, valem os valores padrão"))));
        return m_held;
    }
    const QByteArray& bytes = file.bytes;

    Encoding encoding = Encoding::Ansi;
    QString text;
    if (bytes.startsWith(kUtf8Bom)) {
        encoding = Encoding::Utf8;
        text = QString::fromUtf8(bytes.mid(kUtf8Bom.size()));
    } else if (bytes.startsWith(kUtf16LeBom)) {
        encoding = Encoding::Utf16LE;
        text = decodeUtf16(bytes.mid(kUtf16LeBom.size()), QStringConverter::Utf16LE);
    } else if (bytes.startsWith(kUtf16BeBom)) {
        encoding = Encoding::Utf16BE;
        text = decodeUtf16(bytes.mid(kUtf16BeBom.size()), QStringConverter::Utf16BE);
    } else {
        text = Windows1252::decode(bytes);
    }

    m_lines = splitLines(text);
    m_encoding = encoding;
    m_stamp = stamp;
    m_held = true;
    return true;
}

QString LineList::line(int index) const
{
    if (index < 0 || index >= m_lines.size())
        return QString();
    return m_lines.at(index);
}

void LineList::save(const QString& path) const
{
    QString text;
    for (const QString& l : m_lines) {
        text.append(l);
        text.append(QLatin1String("\r\n"));
    }

    QByteArray bytes;
    switch (m_encoding) {
    case Encoding::Ansi:
        bytes = Windows1252::encode(text);
        break;
    case Encoding::Utf8:
        bytes = kUtf8Bom + text.toUtf8();
        break;
    case Encoding::Utf16LE:
        bytes = kUtf16LeBom + encodeUtf16(text, QStringConverter::Utf16LE);
        break;
    case Encoding::Utf16BE:
        bytes = kUtf16BeBom + encodeUtf16(text, QStringConverter::Utf16BE);
        break;
    }

    writeReplacing(path, bytes);
}

QString SettingsLineNotice(const QString& fileName, int index, const QString& text)
{
    return QStringLiteral("%1, linha %2: %3").arg(fileName, QString::number(index + 1), text);
}

QString QuotedSettingsValue(const QString& value)
{
    const int kShown = 20;
    if (value.size() <= kShown)
        return value;
    return value.left(kShown) + QStringLiteral("...");
}

QString CutSettingsLine(const QString& text, int maxLength, const QString& fileName, int index,
    const QString& what, const SettingsNotice& notice)
{
    if (text.size() <= maxLength)
        return text;
    if (notice)
        notice(SettingsLineNotice(fileName, index,
            QStringLiteral("%1 com %2 caracteres; impressos só os primeiros %3")
                .arg(what, QString::number(text.size()), QString::number(maxLength))));
    return text.left(maxLength);
}
