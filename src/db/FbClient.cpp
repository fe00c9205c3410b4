#include "db/FbClient.h"

#include <vector>

#include <QFile>

#include "config/DatabaseLogin.h"
#include "text/Windows1252.h"

using namespace Firebird;

namespace FbClient {

IMaster* master()
{
    static IMaster* const instance = fb_get_master_interface();
    return instance;
}

IUtil* util()
{
    static IUtil* const instance = master()->getUtilInterface();
    return instance;
}

IProvider* provider()
{
    // Never released: the dispatcher lives as long as the client library.
    static IProvider* const instance = master()->getDispatcher();
    return instance;
}

Status::Status()
    : m_throwStatus(master()->getStatus())
    , m_checkStatus(master()->getStatus())
    , m_throwing(m_throwStatus.get())
    , m_checking(m_checkStatus.get())
{
}

QString formatStatus(IStatus* status)
{
    std::vector<char> buffer(1024);
    for (;;) {
        const unsigned length
            = util()->formatStatus(buffer.data(), static_cast<unsigned>(buffer.size()), status);
        if (length < buffer.size() - 1 || buffer.size() >= 65536)
            return Windows1252::decode(
                QByteArray(buffer.data(), static_cast<int>(qMin<size_t>(length, buffer.size()))))
                .trimmed();
        buffer.resize(buffer.size() * 4);
    }
}

namespace {

// Calls visit(code) for every error code (isc_arg_gds) of a status vector.
template <typename Visit> void forEachCode(const intptr_t* vector, Visit visit)
{
    if (!vector)
        return;
    const intptr_t* p = vector;
    while (*p != isc_arg_end) {
        const intptr_t kind = *p++;
        switch (kind) {
        case isc_arg_gds:
            if (!visit(*p++))
                return;
            break;
        case isc_arg_cstring:
            p += 2; // length, pointer
            break;
        default:
            ++p; // one value: string, number, interpreted text, SQL state...
            break;
        }
    }
}

} // namespace

long firstErrorCode(const intptr_t* vector)
{
    long first = 0;
    forEachCode(vector, [&](intptr_t code) {
        first = static_cast<long>(code);
        return false;
    });
    return first;
}

bool meansConnectionLost(const intptr_t* vector)
{
    bool lost = false;
    forEachCode(vector, [&](intptr_t code) {
        switch (code) {
        case isc_network_error: // unable to complete network request
        case isc_net_read_err: // error reading data from the connection
        case isc_net_write_err: // error writing data to the connection
        case isc_shutdown: // database shut down
        case isc_att_shutdown: // connection shut down (attachment killed)
        case isc_conn_lost: // connection lost to database
        case isc_lost_db_connection: // connection lost to database
        case isc_bad_db_handle: // no active connection
        case isc_net_server_shutdown: // server shutting down
            lost = true;
            return false;
        default:
            return true;
        }
    });
    return lost;
}

DbError toDbError(IStatus* status)
{
    const intptr_t* vector = status->getErrors();
    return DbError(formatStatus(status), firstErrorCode(vector), meansConnectionLost(vector));
}

Disposable<IXpbBuilder> newXpbBuilder(ThrowStatusWrapper* status, unsigned kind)
{
    return Disposable<IXpbBuilder>(util()->getXpbBuilder(status, kind, nullptr, 0));
}

QByteArray xpbBytes(IXpbBuilder* builder, ThrowStatusWrapper* status)
{
    return QByteArray(reinterpret_cast<const char*>(builder->getBuffer(status)),
        static_cast<qsizetype>(builder->getBufferLength(status)));
}

QByteArray attachParameters()
{
    Status status;
    ThrowStatusWrapper* st = status.throwing();
    const Disposable<IXpbBuilder> dpb = newXpbBuilder(st, IXpbBuilder::DPB);
    const DatabaseLogin login = DatabaseLogin::current();
    dpb->insertString(st, isc_dpb_user_name, login.user.constData());
    dpb->insertString(st, isc_dpb_password, login.password.constData());
    dpb->insertString(st, isc_dpb_config, kProviders);
    // A server address that does not answer is given up after a short wait
    // (the client's default is minutes), so start-up reaches its fallback.
    dpb->insertInt(st, isc_dpb_connect_timeout, kConnectTimeoutSeconds);
    return xpbBytes(dpb.get(), st);
}

QByteArray transactionParameters(bool readOnly, int lockWaitSeconds)
{
    Status status;
    ThrowStatusWrapper* st = status.throwing();
    const Disposable<IXpbBuilder> tpb = newXpbBuilder(st, IXpbBuilder::TPB);
    tpb->insertTag(st, readOnly ? isc_tpb_read : isc_tpb_write);
    tpb->insertTag(st, isc_tpb_read_committed);
    tpb->insertTag(st, isc_tpb_rec_version);
    if (lockWaitSeconds > 0) {
        tpb->insertTag(st, isc_tpb_wait);
        tpb->insertInt(st, isc_tpb_lock_timeout, lockWaitSeconds);
    } else {
        tpb->insertTag(st, isc_tpb_nowait);
    }
    return xpbBytes(tpb.get(), st);
}

QByteArray fileName(const QString& attachString)
{
    return QFile::encodeName(attachString);
}

} // namespace FbClient
