/*
 * Creates empty Firebird databases and fills them with statements, for replicas of the interface
 * and suite databases. interfaceSchema and suiteSchema only return lists of statements.
 * createDatabase creates the file through the client provider with the WIN1252 charset, dialect 3
 * and 8192-byte pages, then detaches. It then runs each statement in list order over a separate
 * Connection. Callers may append inserts to a schema list, as the demo setup does, as long as each
 * insert follows the table it needs.
 */
#include "replica/SuiteReplica.h"

#include "config/DatabaseLogin.h"
#include "db/Connection.h"
#include "db/FbClient.h"
#include "db/Query.h"

using namespace Firebird;

namespace SuiteReplica {

// A single queue table with no key, index or NOT NULL column.
QStringList interfaceSchema()
{
    return {
        QStringLiteral("CREATE TABLE mesa (\n"
                       "  id INTEGER,\n"
                       "  mesa VARCHAR(20),\n"
                       "  imp VARCHAR(1),\n"
                       "  COZINHA VARCHAR(1),\n"
                       "  vend INTEGER,\n"
                       "  Codigo VARCHAR(30),\n"
                       "  Nomep VARCHAR(120),\n"
                       "  Texto VARCHAR(120),\n"
                       "  Quant DOUBLE PRECISION,\n"
                       "  Valor DOUBLE PRECISION)"),
    };
}

// Ends by seeding GeraID with 1 and creating generators MESA and COZINHA2, all at their start
// values.
QStringList suiteSchema()
{
    return {
        QStringLiteral("CREATE TABLE CabMesa (\n"
                       "  ID INTEGER NOT NULL,\n"
                       "  MESA VARCHAR(10),\n"
                       "  VENDEDOR INTEGER,\n"
                       "  HORA TIME,\n"
                       "  VALOR DOUBLE PRECISION,\n"
                       "  DELIVERY DOUBLE PRECISION,\n"
                       "  STATUS INTEGER,\n"
                       "  CLIENTE INTEGER,\n"
                       "  DATA DATE,\n"
                       "  OBS VARCHAR(20),\n"
                       "  TAXA VARCHAR(1),\n"
                       "  COUVER VARCHAR(1),\n"
                       "  HORA2 TIME,\n"
                       "  COMPLEMENTO VARCHAR(30),\n"
                       "  REMOTO INTEGER,\n"
                       "  COMANDA VARCHAR(6),\n"
                       "  GUIA INTEGER,\n"
                       "  EDELY VARCHAR(1),\n"
                       "  DELYENTREGA INTEGER,\n"
                       "  DELYTAXA FLOAT,\n"
                       "  CLIMESA INTEGER,\n"
                       "  FECHADO TIME)"),
        QStringLiteral("CREATE TABLE vendedor (\n"
                       "  ID INTEGER NOT NULL,\n"
                       "  CODIGO INTEGER,\n"
                       "  NOME VARCHAR(30),\n"
                       "  ENDERECO VARCHAR(30),\n"
                       "  CIDADE VARCHAR(20),\n"
                       "  ESTADO VARCHAR(2),\n"
                       "  CNPJ VARCHAR(20),\n"
                       "  ESTADUAL VARCHAR(20),\n"
                       "  CEP VARCHAR(10),\n"
                       "  VALOR DOUBLE PRECISION,\n"
                       "  FONE VARCHAR(14),\n"
                       "  AFASTA DATE,\n"
                       "  ADMISSAO DATE,\n"
                       "  CARGO VARCHAR(12),\n"
                       "  ATENDE VARCHAR(1))"),
        QStringLiteral("CREATE TABLE mesa (\n"
                       "  ID INTEGER NOT NULL,\n"
                       "  IDMESA INTEGER,\n"
                       "  CODIGO VARCHAR(30),\n"
                       "  VALOR DOUBLE PRECISION,\n"
                       "  QUANT DOUBLE PRECISION,\n"
                       "  MESA VARCHAR(10),\n"
                       "  TEXTO VARCHAR(39),\n"
                       "  NOMEP VARCHAR(120),\n"
                       "  VEND INTEGER,\n"
                       "  COZINHA VARCHAR(1),\n"
                       "  COMPL VARCHAR(30),\n"
                       "  COMPLEMENTO VARCHAR(30))"),
        QStringLiteral("CREATE TABLE cozinha2 (\n"
                       "  ID INTEGER NOT NULL,\n"
                       "  IDMESA INTEGER,\n"
                       "  HORA VARCHAR(20),\n"
                       "  MESA VARCHAR(15),\n"
                       "  GARCOM VARCHAR(10),\n"
                       "  CAIXA INTEGER,\n"
                       "  PRODUTO VARCHAR(38),\n"
                       "  QUANT FLOAT,\n"
                       "  COMPL VARCHAR(38),\n"
                       "  OK VARCHAR(1))"),
        QStringLiteral("CREATE TABLE GeraID (ID INTEGER)"),
        QStringLiteral("INSERT INTO GeraID (ID) VALUES (1)"),
        QStringLiteral("CREATE GENERATOR MESA"),
        QStringLiteral("CREATE GENERATOR COZINHA2"),
    };
}

// Writes::Fast turns forced writes off; any other value keeps them on.
void createDatabase(const QString& attachName, const QStringList& statements, Writes writes)
{
    {
        // The throwing status raises FbException on any client error; the catch below converts it
        // into the project's database error, so callers see one error type.
        FbClient::Status status;
        ThrowStatusWrapper* st = status.throwing();
        try {
            const FbClient::Disposable<IXpbBuilder> dpb = FbClient::newXpbBuilder(st, IXpbBuilder::DPB);
            const DatabaseLogin login = DatabaseLogin::current();
            dpb->insertString(st, isc_dpb_user_name, login.user.constData());
            dpb->insertString(st, isc_dpb_password, login.password.constData());
            dpb->insertInt(st, isc_dpb_page_size, 8192);
            // WIN1252 as the database charset matches the text encoded by the Windows1252 code.
            dpb->insertString(st, isc_dpb_set_db_charset, "WIN1252");
            dpb->insertInt(st, isc_dpb_set_db_sql_dialect, 3);
            dpb->insertInt(st, isc_dpb_force_write, writes == Writes::Fast ? 0 : 1);
            const QByteArray name = FbClient::fileName(attachName);
            // Created attached; detached at once (the statements use a
            // connection of their own).
            FbClient::Owned<IAttachment, &IAttachment::detach<CheckStatusWrapper>> attachment(
                FbClient::provider()->createDatabase(
                    st, name.constData(), dpb->getBufferLength(st), dpb->getBuffer(st)));
            // Ends the attachment explicitly with the throwing status, so a failed detach raises
            // instead of being swallowed.
            attachment.end<&IAttachment::detach<ThrowStatusWrapper>>(st);
        } catch (const FbException& e) {
            throw FbClient::toDbError(e.getStatus());
        }
    }
    // An empty list leaves just the empty database file.
    if (statements.isEmpty())
        return;
    Connection connection(QString(), attachName);
    Query query(connection, QStringLiteral("replica"));
    for (const QString& statement : statements) {
        // Statements run one per execute, in list order.
        query.setSql({ statement });
        query.execute();
    }
}

} // namespace SuiteReplica
