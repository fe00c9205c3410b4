#include "output/print/PrinterList.h"

#include <atomic>
#include <memory>

#include <QPrinterInfo>

#include "output/OutputChannels.h"
#include "output/print/RunAside.h"

PrinterList::PrinterList(Reader read)
    : m_read(std::move(read))
{
}

bool PrinterList::refresh()
{
    QStringList now;
    try {
        now = m_read();
    } catch (const OutputError&) {
        // The print system did not answer: the names read last stay.
        return false;
    }
    const bool changed = !m_readOnce || now != m_names;
    m_readOnce = true;
    m_names = std::move(now);
    return changed;
}

QStringList PrinterList::installed()
{
    // On a thread of its own, the caller waiting at most kReadDeadline; while
    // a read the print system has not answered is still under way, no other
    // starts.
    static const auto reading = std::make_shared<std::atomic<bool>>(false);
    if (reading->exchange(true))
        throw OutputError("O sistema de impressão ainda não respondeu à leitura anterior das filas.");
    return RunAside(
        [flag = reading] {
            struct Done {
                std::shared_ptr<std::atomic<bool>> flag;
                ~Done() { flag->store(false); }
            } done { flag };
            return QPrinterInfo::availablePrinterNames();
        },
        kReadDeadline, {},
        QStringLiteral("O sistema de impressão não respondeu em %1 s.")
            .arg(std::chrono::duration_cast<std::chrono::seconds>(kReadDeadline).count())
            .toStdString());
}
