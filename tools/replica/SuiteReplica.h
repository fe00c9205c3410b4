#pragma once

#include <QString>
#include <QStringList>

// Databases with the tables that the tablet side and the suite provide (the
// program itself never creates them): for the tests, the benchmark and the
// demo restaurant of scripts/run.
namespace SuiteReplica {

// The tablet queue of the interface database. The switch tables are left to
// the program's start-up bootstrap.
QStringList interfaceSchema();
// CabMesa, vendedor, mesa, cozinha2 with every column the suite declares,
// GeraID with its one row, and the generators MESA and COZINHA2.
QStringList suiteSchema();

enum class Writes { Durable, Fast };

// Creates a database through the server (attachName is "host:path"), character
// set WIN1252, dialect 3, page size 8192, and runs the statements. Fast skips
// synchronous writes (throwaway databases). Throws DbError.
void createDatabase(
    const QString& attachName, const QStringList& statements, Writes writes = Writes::Durable);

} // namespace SuiteReplica
