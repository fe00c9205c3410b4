/*
 * Maps each switch to its table object in Databases and reads or writes it through SwitchTable as
 * the on or off code.
 */
#include "db/Switches.h"

#include "db/Schema.h"

#include <QString>

#include "db/Databases.h"

namespace {

const QString kOn = QString::fromLatin1(Schema::Codes::kSwitchOn);
const QString kOff = QString::fromLatin1(Schema::Codes::kSwitchOff);

} // namespace

Switches::Switches(Databases& dbs)
    : m_dbs(dbs)
{
}

bool Switches::isOn(Switch which)
{
    return table(which).readFirst() == kOn;
}

void Switches::set(Switch which, bool on)
{
    table(which).write(on ? kOn : kOff);
}

SwitchTable& Switches::table(Switch which)
{
    // Any switch other than WaitersCloseAccounts selects the Promocao table.
    return which == Switch::WaitersCloseAccounts ? m_dbs.Fechar : m_dbs.Promocao;
}
