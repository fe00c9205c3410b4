#pragma once

#include "db/Connection.h"
#include "db/Query.h"
#include "db/Schema.h"
#include "db/SwitchTable.h"

// The two connections and every query object of the system, each bound to its
// database: the suite database (Logon) and the interface database (LogonP).
struct Databases {
    explicit Databases(RegionalSettings regional = RegionalSettings::system())
        : Logon(QString(), QString(), regional)
        , LogonP(QString(), QString(), regional)
    {
    }

    Connection Logon; // suite database
    Connection LogonP; // interface database

    // Suite database.
    Query TabMesa { Logon, QStringLiteral("TabMesa") }; // walking all open accounts
    Query Vendedor { Logon, QStringLiteral("Vendedor") }; // walking all waiters
    Query CabMesa { Logon, QStringLiteral("CabMesa") }; // one account's header; status update
    Query MesaItem { Logon, QStringLiteral("MesaItem") }; // one account's items (bill)
    Query Atualiza { Logon, QStringLiteral("Atualiza") }; // inserts, generator read, waiter look-up

    // Interface database.
    Query MesaPalm { LogonP, QStringLiteral("MesaPalm") }; // reading the tablet queue
    Query erro { LogonP, QStringLiteral("erro") }; // marking and deleting queue rows; creating switch tables
    Query erro2 { LogonP, QStringLiteral("erro2") }; // the table-existence probe

    // Table objects of the switch tables (interface database).
    SwitchTable Fechar { LogonP, QString::fromLatin1(Schema::Interface::kFechar),
        QString::fromLatin1(Schema::Interface::kFecharColumn) };
    SwitchTable Promocao { LogonP, QString::fromLatin1(Schema::Interface::kPromocao),
        QString::fromLatin1(Schema::Interface::kPromocaoColumn) };
};
