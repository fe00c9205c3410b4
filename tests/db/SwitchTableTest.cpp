/*
 * Checks SwitchTable on a real database pair after BootstrapSwitchTables. readFirst gives an empty
 * string for an empty table, and write inserts a row only when none exists, otherwise editing the
 * first one. Both calls throw DbError when the tables were never created.
 */
#include <gtest/gtest.h>

#include "db/DbError.h"
#include "db/Startup.h"
#include "db/SwitchTable.h"
#include "support/TestDatabases.h"

using testsupport::DatabasePair;

TEST(SwitchTable, FirstWriteInsertsLaterWritesEditTheOnlyRow)
{
    DatabasePair pair;
    auto dbs = pair.connect();
    Startup::BootstrapSwitchTables(*dbs);

    for (SwitchTable* table : { &dbs->Fechar, &dbs->Promocao }) {
        EXPECT_EQ(table->readFirst(), "");
        table->write("S");
        EXPECT_EQ(table->readFirst(), "S");
        table->write("N");
        // Writing the same value twice must not add a row; the check below expects exactly one per
        // table.
        table->write("N");
        EXPECT_EQ(table->readFirst(), "N");
    }
    for (const char* name : { "FECHAR", "PROMOCAO" }) {
        const auto rows = pair.interfaceRows(QStringLiteral("select * from ") + name);
        ASSERT_EQ(rows.size(), 1) << name;
        EXPECT_EQ(rows[0][name].toString(), "N") << name;
    }
}

TEST(SwitchTable, EditsTheFirstRowOfATableThatAlreadyHasRows)
{
    // Rows written by someone else: the first row is the one read and changed.
    DatabasePair pair;
    auto dbs = pair.connect();
    Startup::BootstrapSwitchTables(*dbs);
    pair.execInterface("insert into FECHAR (FECHAR) values ('S')");
    pair.execInterface("insert into FECHAR (FECHAR) values ('S')");
    dbs->Fechar.write("N");
    EXPECT_EQ(dbs->Fechar.readFirst(), "N");
    // Of the two 'S' rows only one was changed, and no row was added.
    EXPECT_EQ(pair.interfaceRows("select * from FECHAR where FECHAR = 'N'").size(), 1);
    EXPECT_EQ(pair.interfaceRows("select * from FECHAR").size(), 2);
}

TEST(SwitchTable, MissingTableThrows)
{
    DatabasePair pair;
    auto dbs = pair.connect();
    EXPECT_THROW(dbs->Fechar.readFirst(), DbError);
    EXPECT_THROW(dbs->Promocao.write("S"), DbError);
}
