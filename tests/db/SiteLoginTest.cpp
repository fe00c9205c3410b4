#include <QCoreApplication>
#include <QFile>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "db/Connection.h"
#include "db/DbError.h"
#include "support/TestDatabases.h"

namespace {

// Clears an environment variable for the object's lifetime.
class Unset {
public:
    explicit Unset(const char* name)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name))
    {
        qunsetenv(name);
    }
    ~Unset()
    {
        if (m_had)
            qputenv(m_name, m_old);
    }
    Unset(const Unset&) = delete;
    Unset& operator=(const Unset&) = delete;

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// A Firebird user of the test's own on the local server, with a password
// other than the default, dropped at the end.
class SiteUser {
public:
    explicit SiteUser(Connection& admin)
        : m_admin(admin)
        , m_name(QStringLiteral("ZELBOR_SITE_%1").arg(QCoreApplication::applicationPid()))
    {
        testsupport::exec(m_admin,
            QStringLiteral("create or alter user %1 password '%2' using plugin Srp")
                .arg(m_name, QString::fromLatin1(password())));
    }
    ~SiteUser()
    {
        try {
            testsupport::exec(m_admin, QStringLiteral("drop user %1 using plugin Srp").arg(m_name));
        } catch (const std::exception&) {
        }
    }
    SiteUser(const SiteUser&) = delete;
    SiteUser& operator=(const SiteUser&) = delete;

    QByteArray name() const { return m_name.toLatin1(); }
    static QByteArray password() { return "outra-Senha-9"; }

private:
    Connection& m_admin;
    QString m_name;
};

QString loggedInAs(Connection& connection)
{
    const auto rows
        = testsupport::rows(connection, QStringLiteral("select CURRENT_USER as U from RDB$DATABASE"));
    return rows.value(0).value(QStringLiteral("U")).toString().trimmed();
}

} // namespace

// A site whose server knows the program by another user and password: the
// program's connections log in with what the site's AcessoBanco.INI says, and
// with nothing else.
TEST(SiteLogin, ConnectionsLogInWithTheLoginTheSiteSet)
{
    testsupport::DatabasePair pair(testsupport::DatabasePair::Create::InterfaceOnly);
    SiteUser site(pair.interfaceConnection());
    Unset user("ISC_USER");
    Unset password("ISC_PASSWORD");
    testsupport::SettingsFolderGuard folder(pair.folder());
    const QString file = pair.folder() + QStringLiteral("/AcessoBanco.INI");
    const auto writeLogin = [&](const QByteArray& pw, mode_t mode) {
        QFile::remove(file);
        pair.writeFile(QStringLiteral("AcessoBanco.INI"), site.name() + "\r\n" + pw + "\r\n");
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), mode), 0);
    };

    writeLogin(SiteUser::password(), 0600);
    {
        Connection connection(QStringLiteral("127.0.0.1"), pair.interfacePath());
        connection.open();
        EXPECT_EQ(loggedInAs(connection), QString::fromLatin1(site.name()));
    }

    writeLogin("not-the-password", 0600);
    {
        Connection connection(QStringLiteral("127.0.0.1"), pair.interfacePath());
        EXPECT_THROW(connection.open(), DbError);
        EXPECT_FALSE(connection.isOpen());
    }

    // The environment takes the file's place.
    qputenv("ISC_PASSWORD", SiteUser::password());
    {
        Connection connection(QStringLiteral("127.0.0.1"), pair.interfacePath());
        connection.open();
        EXPECT_EQ(loggedInAs(connection), QString::fromLatin1(site.name()));
    }
    qunsetenv("ISC_PASSWORD");

    // A file others can read is not used: the login is not the site's.
    writeLogin(SiteUser::password(), 0644);
    {
        Connection connection(QStringLiteral("127.0.0.1"), pair.interfacePath());
        try {
            connection.open();
            EXPECT_NE(loggedInAs(connection), QString::fromLatin1(site.name()));
        } catch (const DbError&) {
            // The defaults may not log in on a site server; either way not as the site.
        }
    }
}
