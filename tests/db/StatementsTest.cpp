/*
 * Pins the exact SQL text that each Statements builder returns, as a QStringList with one entry
 * per line of the statement. Two tables of cases compare builder output against literal lists: the
 * plain statements, then the row-keyed ones that add rdb$db_key and rdb$record_version conditions.
 * One further test checks that length cuts apply before apostrophe doubling, and another that an
 * unknown switch table is rejected. No database is opened: every test only compares strings.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "db/Statements.h"

namespace {

// One table row: a label printed when the comparison fails, the lines a builder returned, and the
// lines it must return.
struct StatementCase {
    const char* what;
    QStringList actual;
    QStringList expected;
};

} // namespace

// Every statement text, blanks included, as the suite, the tablets and the
// existing databases expect it.
TEST(Statements, ExactTexts)
{
    // Values enter the text in single quotes with apostrophes doubled, so D'A gives 'D''A', and
    // numbers are quoted too, as '1234' shows. monitorRow differs: it turns apostrophes into dots,
    // strips accents and cuts the hour to 20 characters, the product to 28 and the complement to
    // 28, so 'Pizza Calabresa Grande da Casa' keeps 'Pizza Calabresa Grande da Ca'. It gives
    // quantities three decimals, so 1.5 becomes '1.500', and writes '0' as the cashier in both
    // cases. copyItem keeps accents, doubles apostrophes and cuts text to 36 characters and the
    // product name to 24.
    const StatementCase cases[] = {
        { "all open accounts", Statements::allOpenAccounts(), { "select * from CabMesa " } },
        { "all waiters", Statements::allWaiters(), { "select * from vendedor " } },
        { "pending items", Statements::pendingItems("000012", 3, "7"),
            { "select * from mesa where mesa = '000012' and imp = '3' and COZINHA = '9' and vend = '7' order "
              "by mesa " } },
        { "pending items of a key with an apostrophe", Statements::pendingItems("D'A", 0, "12"),
            { "select * from mesa where mesa = 'D''A' and imp = '0' and COZINHA = '9' and vend = '12' order "
              "by mesa " } },
        { "pending probe", Statements::pendingProbe({ "000012", "D'A" }),
            { "select distinct mesa, imp, vend from mesa where COZINHA = '9' and imp in "
              "('0','1','2','3','4','5') and mesa in ('000012','D''A')" } },
        { "next id", Statements::nextMesaId(), { "SELECT GEN_ID(MESA,1) AS teste FROM GeraID " } },
        { "mark item", Statements::markItem(1234),
            { "update  mesa set mesa = 'EXCLUIR' where id = '1234'" } },
        { "purge", Statements::purge(), { "delete from  mesa  where mesa = 'EXCLUIR'" } },
        { "close requests", Statements::closeRequests(), { "select * from mesa where COZINHA = '7'" } },
        { "account header", Statements::accountHeader("000012"),
            { "select * from Cabmesa where mesa = '000012'" } },
        { "account items", Statements::accountItems("A'12"), { "select * from mesa where mesa = 'A''12'" } },
        { "waiter by code", Statements::waiterByCode("3"), { "select * from vendedor where codigo = '3'" } },
        { "account status", Statements::accountStatus("000012"),
            { "Update CabMesa set STATUS = '1' where mesa = '000012'" } },
        { "delete request", Statements::deleteRequest(1234), { "delete from mesa where id = '1234'" } },
        { "probe", Statements::switchTableProbe("Fechar"),
            { "select * from rdb$relation_fields  where RDB$RELATION_FIELDS.rdb$relation_name = 'FECHAR'" } },
        { "create FECHAR", Statements::createSwitchTable("FECHAR"),
            { "CREATE TABLE FECHAR (", "FECHAR VARCHAR(1)", ")" } },
        { "create CONFIG", Statements::createSwitchTable("CONFIG"),
            { "CREATE TABLE CONFIG (", "COVER VARCHAR(1),", "SERV  VARCHAR(1),", "VLRCOVER  FLOAT,",
                "VLRSERV   FLOAT", ")" } },
        { "create PROMOCAO", Statements::createSwitchTable("PROMOCAO"),
            { "CREATE TABLE PROMOCAO (", "PROMOCAO  VARCHAR(1)", ")" } },
        { "kitchen monitor row",
            Statements::monitorRow(57, "05/03/2024 12:34:56 extra", "000012", "3",
                "Pizza Calabresa Grande da Casa", 1.5, "sem cebola, d'agua com gás e limão"),
            { "Insert Into cozinha2 (id,idmesa,hora,mesa,garcom,caixa,produto,quant,compl) values(",
                "GEN_ID(COZINHA2,1),", "'57',", "'05/03/2024 12:34:56 ',", "'000012',", "'3',", "'0',",
                "'Pizza Calabresa Grande da Ca',", "'1.500',", "'sem cebola, d.agua com gas e')" } },
        { "kitchen monitor row, empty complement", Statements::monitorRow(0, "", "A12", "3", "Suco", 2, ""),
            { "Insert Into cozinha2 (id,idmesa,hora,mesa,garcom,caixa,produto,quant,compl) values(",
                "GEN_ID(COZINHA2,1),", "'0',", "'',", "'A12',", "'3',", "'0',", "'Suco',", "'2.000',",
                "'')" } },
        { "item copy",
            Statements::copyItem(41, "0012", 10.5, 2, "000012", "bem passado, sem sal, com molho da casa e'x",
                "Picanha na chapa com fritas e salada", 3),
            { "insert into mesa (id,idmesa,codigo,valor,quant,mesa,texto,nomep,vend) values (", "'41',",
                "'41',", "'0012',", "'10.500',", "'2.000',", "'000012',",
                "'bem passado, sem sal, com molho da c',", "'Picanha na chapa com fri',", "'3')" } },
        { "item copy keeps apostrophes",
            Statements::copyItem(1, "C'1", 0, 0.5, "A'1", "d'agua", "D'Ávila", 0),
            { "insert into mesa (id,idmesa,codigo,valor,quant,mesa,texto,nomep,vend) values (", "'1',",
                "'1',", "'C''1',", "'0.000',", "'0.500',", "'A''1',", "'d''agua',", "'D''Ávila',", "'0')" } },
    };
    // EXPECT_EQ rather than ASSERT_EQ, so one wrong text does not hide the others; the what label
    // names the failing case.
    for (const StatementCase& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.what;
}

TEST(Statements, CutsCountCharactersBeforeQuoting)
{
    // 36 characters of complement, the last of them an apostrophe: the cut is
    // made on the text, and the apostrophe is doubled afterwards.
    const QString complement = QString(35, QLatin1Char('x')) + QStringLiteral("'yyyy");
    const QStringList lines
        = Statements::copyItem(1, "c", 1, 1, "m", complement, QString(30, QLatin1Char('n')), 1);
    // lines[7] is the texto entry, after the header, id, idmesa, codigo, valor, quant and mesa.
    // The cut leaves 35 x and one apostrophe, which doubles to two before the closing quote and
    // comma, so the field ends up 37 characters long between its quotes.
    EXPECT_EQ(lines[7], "'" + QString(35, QLatin1Char('x')) + "'''" + ",");
    // The 30-character product name keeps its first 24, the same nomep cut seen in the item copy
    // case.
    EXPECT_EQ(lines[8], "'" + QString(24, QLatin1Char('n')) + "',");
}

TEST(Statements, UnknownSwitchTableIsRejected)
{
    // Among the names shown, createSwitchTable builds only FECHAR, CONFIG and PROMOCAO. MESA, an
    // existing table, gets std::invalid_argument instead of a statement.
    EXPECT_THROW(Statements::createSwitchTable("MESA"), std::invalid_argument);
}

// The statements that address queue rows by their row key: twins sharing an
// id are told apart, and only hex digits of the key reach the text.
TEST(Statements, RowKeyedTexts)
{
    // A row key in hex digits; the keyed statements embed it as the literal x'...'.
    const QString key = QStringLiteral("8000000012000000");
    // The keyed selects put rdb$db_key as ROW_KEY and rdb$record_version as ROW_VERSION before
    // mesa.*, so a later mark or delete can match that exact row version. For markItemKeyed and
    // deleteRequestKeyed the triple is id, key, version. A missing id becomes 'id is null', and a
    // missing version drops the version condition. Only hex digits of the key are kept, so 80' or
    // 1=1 -- leaves 8011. nextMesaIds(200) advances the MESA generator by 200 in one call, and the
    // id-list selects use bare, unquoted numbers.
    const StatementCase cases[] = {
        { "pending items with their key", Statements::pendingItemsKeyed("000012", 3, "7"),
            { "select rdb$db_key as ROW_KEY, rdb$record_version as ROW_VERSION, mesa.* from mesa where mesa = '000012' and imp = '3' and "
              "COZINHA "
              "= '9' and vend = '7' order by mesa " } },
        { "pending rows of the walk", Statements::pendingRowsKeyed({ "000012", "D'A" }),
            { "select rdb$db_key as ROW_KEY, rdb$record_version as ROW_VERSION, mesa.* from mesa where COZINHA = '9' and imp in "
              "('0','1','2','3','4','5') and mesa in ('000012','D''A')" } },
        { "close requests with their key", Statements::closeRequestsKeyed(),
            { "select rdb$db_key as ROW_KEY, rdb$record_version as ROW_VERSION, mesa.* from mesa where COZINHA = '7'" } },
        { "mark one row", Statements::markItemKeyed({ 1234, key, 4711 }),
            { "update  mesa set mesa = 'EXCLUIR' where id = '1234' and rdb$db_key = x'8000000012000000' "
              "and rdb$record_version = 4711" } },
        { "mark a row without id", Statements::markItemKeyed({ std::nullopt, key, 12 }),
            { "update  mesa set mesa = 'EXCLUIR' where id is null and rdb$db_key = x'8000000012000000' "
              "and rdb$record_version = 12" } },
        { "mark a row recorded without its version", Statements::markItemKeyed({ 1234, key, std::nullopt }),
            { "update  mesa set mesa = 'EXCLUIR' where id = '1234' and rdb$db_key = x'8000000012000000'" } },
        { "mark with a forged key", Statements::markItemKeyed({ 1, QStringLiteral("80' or 1=1 --"), 3 }),
            { "update  mesa set mesa = 'EXCLUIR' where id = '1' and rdb$db_key = x'8011' and "
              "rdb$record_version = 3" } },
        { "delete a request", Statements::deleteRequestKeyed({ 9, key, 77 }),
            { "delete from mesa where id = '9' and rdb$db_key = x'8000000012000000' and rdb$record_version = 77" } },
        { "ids as one block", Statements::nextMesaIds(200),
            { "SELECT GEN_ID(MESA,200) AS teste FROM GeraID " } },
        { "suite rows of drawn ids", Statements::suiteItemsWithIds({ 7, 8 }),
            { "select ID from mesa where ID in (7,8)" } },
        { "monitor rows of drawn ids", Statements::monitorRowsForIds({ 7 }),
            { "select IDMESA from cozinha2 where IDMESA in (7)" } },
        { "marks counted", Statements::markItemsCounted({ { 1, key, 5 }, { std::nullopt, key, 6 } }),
            { "EXECUTE BLOCK RETURNS (MARKED INTEGER) AS BEGIN", "MARKED = 0;",
                "update  mesa set mesa = 'EXCLUIR' where id = '1' and rdb$db_key = x'8000000012000000' and "
                "rdb$record_version = 5;",
                "MARKED = MARKED + ROW_COUNT;",
                "update  mesa set mesa = 'EXCLUIR' where id is null and rdb$db_key = x'8000000012000000' and "
                "rdb$record_version = 6;",
                "MARKED = MARKED + ROW_COUNT;", "SUSPEND;", "END" } },
    };
    // The markItemsCounted case joins one update per row in a single EXECUTE BLOCK. MARKED starts
    // at 0, grows by each update's ROW_COUNT and is returned as one row by SUSPEND, so the block
    // yields how many rows the updates changed.
    for (const StatementCase& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.what;
}
