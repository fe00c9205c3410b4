#include "relay/RelayCycle.h"

#include <exception>

#include "relay/ItemTransfer.h"
#include "relay/RelayContext.h"
#include "relay/RelayNotices.h"

void RelayCycle::run()
{
    m_kitchen.run(m_mode);
    PurgeTransferred(m_ctx.dbs);
    m_close.run();
}

bool RelayCycle::runReported()
{
    QString message;
    try {
        run();
        return true;
    } catch (const std::exception& e) {
        message = QString::fromStdString(e.what());
    } catch (...) {
        message = QStringLiteral("Erro desconhecido no ciclo de envio.");
    }
    m_ctx.notices.cycleFailed(message);
    return false;
}
