#include "db/SwitchTable.h"

#include "db/Query.h"
#include "text/Formatting.h"

SwitchTable::SwitchTable(Connection& connection, QString table, QString column)
    : m_connection(connection)
    , m_table(std::move(table))
    , m_column(std::move(column))
{
}

QString SwitchTable::readFirst()
{
    Query query(m_connection, m_table);
    query.setSql({ QStringLiteral("select * from ") + m_table });
    query.open();
    if (query.eof())
        return QString();
    return query.fieldAsText(m_column);
}

void SwitchTable::write(const QString& value)
{
    // Edit the first row; only an empty table gets a row inserted, so the
    // table never holds a second row through this system.
    Query query(m_connection, m_table);
    query.setSql({ QStringLiteral("update ") + m_table + QStringLiteral(" set ") + m_column
        + QStringLiteral(" = ") + SqlQuote(value) + QStringLiteral(" rows 1") });
    query.execute();
    if (query.rowsAffected() > 0)
        return;
    query.setSql({ QStringLiteral("insert into ") + m_table + QStringLiteral(" (") + m_column
        + QStringLiteral(") values (") + SqlQuote(value) + QStringLiteral(")") });
    query.execute();
}
