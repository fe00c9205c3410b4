/*
 * Tests Query over the two test databases. It covers walking rows, field lookup in any letter
 * case, and reading each column kind as text, float or integer with regional formatting. It also
 * covers NULL and empty results, character set round trips, commits done by execute, and refusal
 * of column types that cannot be read. The fixture builds a DatabasePair and a Databases set
 * connected to it. Each test picks the Query member of that set that reaches the table it needs:
 * MesaPalm and erro for the interface database, others such as Atualiza for the suite database.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QTime>

#include "db/DbError.h"
#include "db/Query.h"
#include "db/Statements.h"
#include "support/TestDatabases.h"
#include "text/Formatting.h"

using testsupport::DatabasePair;

namespace {

// pair is declared before dbs, so the databases exist when connect() runs. Members are destroyed
// in reverse order, so the connections go before the databases.
class QueryTest : public ::testing::Test {
protected:
    DatabasePair pair;
    std::unique_ptr<Databases> dbs = pair.connect();
};

} // namespace

TEST_F(QueryTest, WalksTheRowsInOrderAndFindsFieldsWhateverTheCase)
{
    pair.insertQueueItem(
        { .id = 1, .mesa = "000012", .codigo = "0001", .nomep = "Suco", .quant = 2.0, .valor = 4.5 });
    pair.insertQueueItem(
        { .id = 2, .mesa = "000012", .codigo = "0002", .nomep = "Pão", .quant = 1.5, .valor = 10 });

    Query& q = dbs->MesaPalm;
    // setSql takes lines and joins them with a newline, as sql() shows.
    q.setSql({ "select * from mesa", "order by id" });
    EXPECT_EQ(q.sql(), "select * from mesa\norder by id");
    q.open();
    ASSERT_EQ(q.rowCount(), 2);
    QStringList names;
    // Each row reads Nomep under three spellings, so a mismatch would show that lookup depends on
    // case.
    for (q.first(); !q.eof(); q.next())
        names << q.fieldAsText("Nomep") + "|" + q.fieldAsText("NOMEP") + "|" + q.fieldAsText("nomep");
    EXPECT_EQ(names, QStringList({ "Suco|Suco|Suco", "Pão|Pão|Pão" }));

    q.first();
    EXPECT_EQ(q.fieldAsInteger("ID"), 1);
    EXPECT_EQ(q.fieldAsInteger("Vend"), 1);
    EXPECT_EQ(q.fieldAsText("vend"), "1");
    EXPECT_DOUBLE_EQ(q.fieldAsFloat("Valor"), 4.5);
    EXPECT_EQ(q.fieldAsText("Valor"), "4,5"); // regional decimal comma
    EXPECT_EQ(q.fieldAsText("Quant"), "2");
    EXPECT_TRUE(q.hasField("CoZiNhA"));
    EXPECT_FALSE(q.hasField("Nome"));
    // An unknown name throws rather than reading as NULL, while hasField answers false without
    // throwing.
    EXPECT_THROW(q.fieldAsText("Nome"), DbError);
}

TEST_F(QueryTest, ApostropheAndAccentsRoundTripThroughBothDatabases)
{
    const QString text = QStringLiteral("D'Ávila açaí");
    // Interface database, through the queue's own statements.
    dbs->erro.setSql({ "insert into mesa (id, mesa, Nomep, Texto) values ('5', " + SqlQuote(text) + ", "
        + SqlQuote(text) + ", " + SqlQuote(text) + ")" });
    dbs->erro.execute();
    dbs->MesaPalm.setSql({ "select * from mesa where mesa = " + SqlQuote(text) });
    dbs->MesaPalm.open();
    ASSERT_EQ(dbs->MesaPalm.rowCount(), 1);
    EXPECT_EQ(dbs->MesaPalm.fieldAsText("Nomep"), text);
    EXPECT_EQ(dbs->MesaPalm.fieldAsText("Texto"), text);

    // Suite database, through the item copy.
    dbs->Atualiza.setSql(Statements::copyItem(9, "C1", 1, 1, "A1", text, text, 3));
    dbs->Atualiza.execute();
    dbs->MesaItem.setSql(Statements::accountItems("A1"));
    dbs->MesaItem.open();
    ASSERT_EQ(dbs->MesaItem.rowCount(), 1);
    EXPECT_EQ(dbs->MesaItem.fieldAsText("NomeP"), text);
    EXPECT_EQ(dbs->MesaItem.fieldAsText("texto"), text);

    // Stored as Windows-1252: one byte per character, as the suite's programs
    // read them.
    const auto stored = pair.suiteRows("select octet_length(NOMEP) as bytes, NOMEP from mesa");
    ASSERT_EQ(stored.size(), 1);
    // The text "D'Ávila açaí" has 12 characters and is stored in 12 bytes, which only a
    // single-byte code page gives for Á, ç and í.
    EXPECT_EQ(stored[0]["BYTES"].toLongLong(), text.size());
    EXPECT_EQ(stored[0]["NOMEP"].toString(), text);
}

TEST_F(QueryTest, CharacterOutsideTheCodePageArrivesAsQuestionMark)
{
    pair.execInterface(
        QStringLiteral("insert into mesa (id, Nomep) values (1, '") + QStringLiteral("a€Ωb") + "')");
    // € exists in Windows-1252 and Ω does not, so only Ω turns into a question mark.
    EXPECT_EQ(pair.interfaceRows("select Nomep from mesa")[0]["NOMEP"].toString(), QStringLiteral("a€?b"));
}

TEST_F(QueryTest, NullReadsAsEmptyTextOrZero)
{
    pair.execInterface("insert into mesa (id) values (3)");
    Query& q = dbs->MesaPalm;
    q.setSql({ "select * from mesa" });
    q.open();
    ASSERT_EQ(q.rowCount(), 1);
    // For NULL, each column kind reads as empty text, 0.0 and 0, and field() gives an invalid
    // QVariant.
    for (const char* name : { "mesa", "imp", "Codigo", "Texto", "Quant", "Valor", "vend" }) {
        EXPECT_EQ(q.fieldAsText(name), "") << name;
        EXPECT_EQ(q.fieldAsFloat(name), 0.0) << name;
        EXPECT_EQ(q.fieldAsInteger(name), 0) << name;
        EXPECT_FALSE(q.field(name).isValid()) << name;
    }
}

TEST_F(QueryTest, ResultWithoutRowsReadsEveryFieldAsNull)
{
    Query& q = dbs->CabMesa;
    // No header row exists for account 000099, so the result is empty.
    q.setSql(Statements::accountHeader("000099"));
    q.open();
    EXPECT_TRUE(q.eof());
    EXPECT_EQ(q.fieldAsText("vendedor"), "");
    EXPECT_EQ(q.fieldAsText("Hora"), "");
    EXPECT_EQ(q.fieldAsFloat("Delivery"), 0.0);
    EXPECT_EQ(q.fieldAsFloat("Valor"), 0.0);
    EXPECT_THROW(q.fieldAsText("NoSuchColumn"), DbError);

    // After close, even known names throw. Fields exist only while the query is open; an open
    // empty result instead reads them as NULL.
    q.close();
    EXPECT_THROW(q.fieldAsText("vendedor"), DbError);
}

TEST_F(QueryTest, WalkPastTheEndKeepsTheLastRowCurrent)
{
    pair.insertWaiter({ .id = 1, .codigo = 1, .nome = "Ana" });
    pair.insertWaiter({ .id = 2, .codigo = 2, .nome = "Bia" });
    Query& q = dbs->Vendedor;
    q.setSql({ "select * from vendedor order by CODIGO" });
    q.open();
    // Three next() calls on two rows: the extra calls stop at the end, leaving Bia current with
    // eof set.
    q.next();
    q.next();
    q.next();
    EXPECT_TRUE(q.eof());
    EXPECT_EQ(q.fieldAsText("Nome"), "Bia");
    q.first();
    EXPECT_FALSE(q.eof());
    EXPECT_EQ(q.fieldAsText("Nome"), "Ana");
}

TEST_F(QueryTest, ValuesOfEveryColumnKind)
{
    pair.execSuite(
        "create table kinds (c char(5), v varchar(10), s smallint, i integer, b bigint, "
        "n numeric(15,2), n4 numeric(9,4), f float, d double precision, dt date, t time, ts timestamp, "
        "bl blob sub_type text, bb blob sub_type binary, ok boolean)");
    pair.execSuite(
        "insert into kinds values ('ab', 'x''y', -7, 2147483647, 9007199254740993, 12.34, -0.0005, 1.1, "
        "0.1, '2024-03-05', '12:34:56.789', '2024-03-05 07:08:09', 'longo ' || 'texto é', "
        "x'00FF', true)");
    Query& q = dbs->Atualiza;
    q.setSql({ "select * from kinds" });
    q.open();
    ASSERT_EQ(q.rowCount(), 1);

    EXPECT_EQ(q.field("c"), QVariant(QStringLiteral("ab   "))); // CHAR keeps its padding
    EXPECT_EQ(q.fieldAsText("v"), "x'y");
    EXPECT_EQ(q.field("s"), QVariant(qint64(-7)));
    EXPECT_EQ(q.fieldAsInteger("i"), 2147483647);
    // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly, so matching it shows the
    // bigint stays a qint64.
    EXPECT_EQ(q.field("b"), QVariant(qint64(9007199254740993LL)));
    EXPECT_EQ(q.fieldAsText("b"), "9007199254740993");
    EXPECT_THROW(q.fieldAsInteger("b"), DbError); // does not fit

    EXPECT_EQ(q.field("n"), QVariant(12.34));
    EXPECT_EQ(q.fieldAsText("n"), "12,34");
    EXPECT_EQ(q.fieldAsInteger("n"), 12);
    EXPECT_EQ(q.field("n4"), QVariant(-0.0005));
    EXPECT_EQ(q.fieldAsText("f"), "1,1"); // single precision read as its decimal
    EXPECT_EQ(q.fieldAsText("d"), "0,1");

    EXPECT_EQ(q.field("dt"), QVariant(QDate(2024, 3, 5)));
    EXPECT_EQ(q.fieldAsText("dt"), "05/03/2024");
    EXPECT_EQ(q.field("t"), QVariant(QTime(12, 34, 56, 789)));
    // The text form drops milliseconds: 12:34:56.789 shows as 12:34:56.
    EXPECT_EQ(q.fieldAsText("t"), "12:34:56");
    EXPECT_EQ(q.field("ts"), QVariant(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9))));
    EXPECT_EQ(q.fieldAsText("ts"), "05/03/2024 07:08:09");
    EXPECT_DOUBLE_EQ(q.fieldAsFloat("dt"), 45356.0); // days since 1899-12-30

    EXPECT_EQ(q.fieldAsText("bl"), QStringLiteral("longo texto é"));
    EXPECT_EQ(q.field("bb"), QVariant(QByteArray("\x00\xff", 2)));
    // A boolean reads as the text True and the integer 1.
    EXPECT_EQ(q.fieldAsText("ok"), "True");
    EXPECT_EQ(q.fieldAsInteger("ok"), 1);
}

// Array columns are the one kind a Firebird 3 select can return that the layer
// does not convert: the select fails naming the column and the type code, with
// rows or without, instead of reading the column as NULL.
TEST_F(QueryTest, ColumnOfATypeThatCannotBeReadFailsTheSelect)
{
    // integer[3] makes notas an array column.
    pair.execSuite("create table grades (id integer, nome varchar(10), notas integer[3])");
    Query& q = dbs->Atualiza;
    const struct {
        const char* sql;
        const char* column; // as the server names it
    } selects[] = {
        { "select * from grades", "NOTAS" },
        { "select id, notas as Boletim from grades", "BOLETIM" },
    };
    // Both selects must be refused, both before and after a row exists.
    auto expectRefused = [&](const char* when) {
        for (const auto& c : selects) {
            q.setSql({ c.sql });
            try {
                q.open();
                ADD_FAILURE() << when << ": " << c.sql << " opened";
            } catch (const DbError& e) {
                // The error text starts with the query's name and a colon, here "Atualiza: ".
                EXPECT_TRUE(e.text().startsWith("Atualiza: ")) << e.what();
                EXPECT_TRUE(e.text().contains(QStringLiteral("'%1'").arg(c.column))) << e.what();
                EXPECT_TRUE(e.text().contains("540")) << e.what(); // SQL_ARRAY
                EXPECT_FALSE(e.connectionLost());
            }
            // A refused select leaves the query closed with no field names, so a later read throws
            // instead of returning old data.
            EXPECT_FALSE(q.isOpen()) << when;
            EXPECT_TRUE(q.fieldNames().isEmpty()) << when;
            EXPECT_THROW(q.fieldAsText("id"), DbError) << when;
        }
    };
    expectRefused("empty table");
    pair.execSuite("insert into grades (id, nome) values (1, 'Ana')");
    expectRefused("row with the array NULL");

    // The other columns of the same table, and the connection, still work.
    q.setSql({ "select id, nome from grades" });
    q.open();
    ASSERT_EQ(q.rowCount(), 1);
    EXPECT_EQ(q.fieldAsText("nome"), "Ana");
    EXPECT_TRUE(dbs->Logon.isOpen());
}

TEST_F(QueryTest, TextReadAsNumberUsesTheRegionalSettings)
{
    // mesa holds ' 1,5 ', a decimal comma with blanks around it. imp is empty, Texto is blanks
    // only, and Nomep is not a number.
    pair.execInterface("insert into mesa (id, mesa, Codigo, imp, Nomep, Texto) "
                       "values (1, ' 1,5 ', '12', '', 'abc', '   ')");
    Query& q = dbs->MesaPalm;
    q.setSql({ "select * from mesa" });
    q.open();
    // Blanks are trimmed and the comma is read as the regional decimal separator, so ' 1,5 '
    // becomes 1.5.
    EXPECT_DOUBLE_EQ(q.fieldAsFloat("mesa"), 1.5);
    EXPECT_EQ(q.fieldAsInteger("Codigo"), 12);
    EXPECT_DOUBLE_EQ(q.fieldAsFloat("Codigo"), 12.0);
    EXPECT_EQ(q.fieldAsFloat("imp"), 0.0); // empty text
    EXPECT_EQ(q.fieldAsInteger("imp"), 0);
    EXPECT_EQ(q.fieldAsFloat("Texto"), 0.0); // blanks only
    EXPECT_THROW(q.fieldAsFloat("Nomep"), DbError);
    EXPECT_THROW(q.fieldAsInteger("Nomep"), DbError);
    EXPECT_THROW(q.fieldAsInteger("mesa"), DbError); // not a whole number
}

TEST_F(QueryTest, FloatReadAsIntegerIsRounded)
{
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3, while 2.4 gives 2.
    pair.insertQueueItem({ .id = 1, .quant = 2.5, .valor = -2.5 });
    pair.insertQueueItem({ .id = 2, .quant = 2.4, .valor = 1e12 });
    Query& q = dbs->MesaPalm;
    q.setSql({ "select * from mesa order by id" });
    q.open();
    EXPECT_EQ(q.fieldAsInteger("Quant"), 3);
    EXPECT_EQ(q.fieldAsInteger("Valor"), -3);
    q.next();
    EXPECT_EQ(q.fieldAsInteger("Quant"), 2);
    // 1e12 is past the int range of about 2.1e9, so reading it as an integer throws instead of
    // wrapping.
    EXPECT_THROW(q.fieldAsInteger("Valor"), DbError);
}

TEST_F(QueryTest, ExecuteCommitsAtOnceAndCountsChangedRows)
{
    pair.insertQueueItem({ .id = 1, .mesa = "000012" });
    pair.insertQueueItem({ .id = 2, .mesa = "000012" });
    pair.insertQueueItem({ .id = 3, .mesa = "000013" });
    Query& erro = dbs->erro;
    // markItem(2) changes one row. The check below finds it with mesa = 'EXCLUIR', so marking sets
    // the row's mesa to that value.
    erro.setSql(Statements::markItem(2));
    erro.execute();
    EXPECT_EQ(erro.rowsAffected(), 1u);
    // Another connection sees the change at once.
    EXPECT_EQ(pair.interfaceRows("select id from mesa where mesa = 'EXCLUIR'").size(), 1);
    // purge removes only the one marked row, leaving the other two.
    erro.setSql(Statements::purge());
    erro.execute();
    EXPECT_EQ(erro.rowsAffected(), 1u);
    EXPECT_EQ(pair.interfaceRows("select id from mesa").size(), 2);
}

TEST_F(QueryTest, GeneratorReadDrawsANewValueEachTime)
{
    Query& q = dbs->Atualiza;
    // Each open of nextMesaId draws a new generator value, 1 then 2, read through the column name
    // in either case.
    q.setSql(Statements::nextMesaId());
    q.open();
    EXPECT_EQ(q.fieldAsInteger("teste"), 1);
    q.close();
    q.open();
    EXPECT_EQ(q.fieldAsInteger("TESTE"), 2);
}

TEST_F(QueryTest, KitchenMonitorInsertDrawsItsOwnId)
{
    // The product name comes back cut to 28 characters, and the apostrophe in d'agua comes back as
    // a dot.
    dbs->Atualiza.setSql(Statements::monitorRow(
        7, "05/03/2024 12:34:56", "000012", "3", "Pizza Calabresa Grande da Casa", 1.5, "d'agua"));
    dbs->Atualiza.execute();
    const auto rows = pair.suiteRows("select * from cozinha2");
    ASSERT_EQ(rows.size(), 1);
    // ID 1 is drawn by the insert itself, while the 7 passed in lands in IDMESA.
    EXPECT_EQ(rows[0]["ID"].toLongLong(), 1);
    EXPECT_EQ(rows[0]["IDMESA"].toLongLong(), 7);
    EXPECT_EQ(rows[0]["PRODUTO"].toString(), "Pizza Calabresa Grande da Ca");
    EXPECT_EQ(rows[0]["COMPL"].toString(), "d.agua");
    EXPECT_EQ(rows[0]["QUANT"].toDouble(), 1.5);
    EXPECT_EQ(rows[0]["CAIXA"].toLongLong(), 0);
}
