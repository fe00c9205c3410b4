/*
 * Tests DatabaseLogin::read, which takes the user and password from the first two lines of
 * AcessoBanco.INI. Each missing or empty line falls back to its own default. A file with any group
 * or other permission bit, owned by another user, or not a regular file is refused, and the
 * defaults are used with a notice. ISC_USER and ISC_PASSWORD, when set and non-empty, take the
 * place of the file's values. The fixture writes the file into a temporary folder with an exact
 * mode, collects notices through the read callback, and clears both variables for each test
 * through two EnvironmentOverride members.
 */
#include <functional>

#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "config/DatabaseLogin.h"

namespace {

// Sets or clears an environment variable for the object's lifetime.
class EnvironmentOverride {
public:
    // Records whether the variable was set, and its old value, before changing it. A null
    // QByteArray unsets the variable, while an empty non-null one such as "" sets it to empty.
    EnvironmentOverride(const char* name, const QByteArray& value)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    // Restores the state found at construction: the old value if it had one, otherwise unset.
    ~EnvironmentOverride()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    // A copy would restore the variable a second time when it was destroyed.
    EnvironmentOverride(const EnvironmentOverride&) = delete;
    EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; string literals are used
    // throughout.
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

class DatabaseLoginTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString file() const { return m_dir.filePath(QStringLiteral("AcessoBanco.INI")); }

    void write(const QByteArray& bytes, mode_t mode) const
    {
        // Removed first because a case with mode 0400 leaves a file that an ordinary user cannot
        // open for writing.
        QFile::remove(file());
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        // The mode is set after writing, so it is exactly the one asked for whatever the umask.
        ASSERT_EQ(::chmod(QFile::encodeName(file()).constData(), mode), 0);
    }

    DatabaseLogin read()
    {
        // Cleared on each read so that every expectation sees only the notices of its own read.
        m_notices.clear();
        return DatabaseLogin::read(file(), [this](const QString& n) { m_notices.append(n); });
    }

    QTemporaryDir m_dir;
    QStringList m_notices;
    // The scripts export the login; these cases choose their own.
    EnvironmentOverride m_user { "ISC_USER", QByteArray() };
    EnvironmentOverride m_password { "ISC_PASSWORD", QByteArray() };
};

} // namespace

TEST_F(DatabaseLoginTest, TheSitesOwnFileGivesUserAndPassword)
{
    // The cases show that LF and CRLF line ends both work, that a blank inside a line is kept, and
    // that an empty first line still leaves the second as the password.
    const struct {
        const char* what;
        QByteArray bytes;
        QByteArray user;
        QByteArray password;
    } cases[] = {
        { "both lines", "CAIXA\r\nsegredo 2\r\n", "CAIXA", "segredo 2" },
        { "no line end", "CAIXA\nsegredo", "CAIXA", "segredo" },
        { "user only", "CAIXA\r\n", "CAIXA", "quillbarn" },
        { "password only", "\r\nsegredo\r\n", "SYSDBA", "segredo" },
        { "empty file", "", "SYSDBA", "quillbarn" },
    };
    for (const auto& c : cases) {
        write(c.bytes, 0600);
        const DatabaseLogin login = read();
        EXPECT_EQ(login.user, c.user) << c.what;
        EXPECT_EQ(login.password, c.password) << c.what;
        EXPECT_TRUE(m_notices.isEmpty()) << c.what;
    }

    // A missing file is not reported: the defaults apply silently.
    QFile::remove(file());
    const DatabaseLogin none = read();
    EXPECT_EQ(none.user, "SYSDBA");
    EXPECT_EQ(none.password, "quillbarn");
    EXPECT_TRUE(m_notices.isEmpty());
}

// A password file others may read, or that someone else could have put
// there, is not used: the defaults apply and the operator is told why, never
// what the password is.
TEST_F(DatabaseLoginTest, AFileOthersCouldReadOrWriteIsRefused)
{
    // Every refusal notice ends with this suffix.
    const QString kept = QStringLiteral("; arquivo ignorado, valem o usuário e a senha padrão");
    const struct {
        mode_t mode;
        QString notice;
    } cases[] = {
        { 0644,
            QStringLiteral(
                "AcessoBanco.INI: pode ser lido ou alterado por outros usuários (modo 644; deve ser 600)")
                + kept },
        { 0640,
            QStringLiteral(
                "AcessoBanco.INI: pode ser lido ou alterado por outros usuários (modo 640; deve ser 600)")
                + kept },
        { 0602,
            QStringLiteral(
                "AcessoBanco.INI: pode ser lido ou alterado por outros usuários (modo 602; deve ser 600)")
                + kept },
        { 0400, QString() },
    };
    // Mode 0400 passes, so only bits beyond the owner's cause a refusal; mode 0602 is refused for
    // its other-write bit alone.
    for (const auto& c : cases) {
        write("CAIXA\r\nsegredo\r\n", c.mode);
        const DatabaseLogin login = read();
        if (c.notice.isEmpty()) {
            EXPECT_EQ(login.user, "CAIXA") << c.mode;
            EXPECT_TRUE(m_notices.isEmpty()) << c.mode;
            continue;
        }
        EXPECT_EQ(login.user, "SYSDBA") << c.mode;
        EXPECT_EQ(login.password, "quillbarn") << c.mode;
        EXPECT_EQ(m_notices, QStringList { c.notice }) << c.mode;
    }

    // Another user's file, however private.
    write("CAIXA\r\nsegredo\r\n", 0600);
    const passwd* nobody = ::getpwnam("nobody");
    // chown to another user needs root, so this case runs only as root on a system with a "nobody"
    // account and is otherwise passed over.
    if (::geteuid() == 0 && nobody) {
        ASSERT_EQ(::chown(QFile::encodeName(file()).constData(), nobody->pw_uid, nobody->pw_gid), 0);
        const DatabaseLogin login = read();
        EXPECT_EQ(login.user, "SYSDBA");
        EXPECT_EQ(m_notices,
            QStringList {
                QStringLiteral("AcessoBanco.INI: pertence a outro usuário (uid %1)").arg(nobody->pw_uid)
                + kept });
    }

    // No regular file.
    QFile::remove(file());
    // A FIFO at the path must be refused as not a regular file.
    ASSERT_EQ(::mkfifo(QFile::encodeName(file()).constData(), 0600), 0);
    EXPECT_EQ(read().user, "SYSDBA");
    EXPECT_EQ(m_notices, QStringList { QStringLiteral("AcessoBanco.INI: não é um arquivo comum") + kept });
    // None of the notices may carry the file's password text.
    for (const QString& notice : m_notices)
        EXPECT_FALSE(notice.contains(QStringLiteral("segredo")));
}

TEST_F(DatabaseLoginTest, TheEnvironmentTakesThePlaceOfFileAndDefaults)
{
    write("CAIXA\r\nsegredo\r\n", 0600);
    {
        // Only the password comes from the environment here; the user still comes from the file.
        EnvironmentOverride password("ISC_PASSWORD", "da-sessao");
        const DatabaseLogin login = read();
        EXPECT_EQ(login.user, "CAIXA");
        EXPECT_EQ(login.password, "da-sessao");
    }
    {
        EnvironmentOverride user("ISC_USER", "GERENTE");
        // An empty ISC_PASSWORD counts as not given, so the file's password is kept.
        EnvironmentOverride password("ISC_PASSWORD", "");
        const DatabaseLogin login = read();
        EXPECT_EQ(login.user, "GERENTE");
        EXPECT_EQ(login.password, "segredo");
    }
    // With no file at all, the environment supplies both values instead of the defaults.
    QFile::remove(file());
    EnvironmentOverride user("ISC_USER", "GERENTE");
    EnvironmentOverride password("ISC_PASSWORD", "da-sessao");
    const DatabaseLogin login = read();
    EXPECT_EQ(login.user, "GERENTE");
    EXPECT_EQ(login.password, "da-sessao");
}
