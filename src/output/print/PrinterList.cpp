#include "output/print/PrinterList.h"

#include <QPrinterInfo>

PrinterList::PrinterList(Reader read)
    : m_read(std::move(read))
{
}

bool PrinterList::refresh()
{
    QStringList now = m_read();
    const bool changed = !m_readOnce || now != m_names;
    m_readOnce = true;
    m_names = std::move(now);
    return changed;
}

QStringList PrinterList::installed()
{
    return QPrinterInfo::availablePrinterNames();
}
