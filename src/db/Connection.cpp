/*
 * Holds one Firebird attachment that is made lazily: attachment() opens it on first use, and
 * open() builds the attach string and DPB and turns a client exception into DbError. close()
 * detaches and drops any error. noteFailure lets Query drop an attachment that a failed statement
 * showed to be dead, so the next attachment() call attaches again.
 */
#include "db/Connection.h"

#include "db/DbError.h"
#include "db/FbClient.h"

using namespace Firebird;

Connection::Connection(QString host, QString database, RegionalSettings regional)
    : m_host(std::move(host))
    , m_database(std::move(database))
    , m_regional(std::move(regional))
{
}

Connection::~Connection()
{
    close();
}

QString Connection::attachString() const
{
    // Example: host "srv" and database "data.fdb" give "srv:data.fdb"; an empty host gives
    // "data.fdb" alone.
    if (m_host.isEmpty())
        return m_database;
    return m_host + QLatin1Char(':') + m_database;
}

void Connection::open()
{
    if (m_attachment)
        return;
    FbClient::Status status;
    try {
        const QByteArray dpb = FbClient::attachParameters();
        m_attachment = FbClient::provider()->attachDatabase(status.throwing(),
            FbClient::fileName(attachString()).constData(), static_cast<unsigned>(dpb.size()),
            reinterpret_cast<const unsigned char*>(dpb.constData()));
    } catch (const FbException& e) {
        throw FbClient::toDbError(e.getStatus());
    }
}

void Connection::close()
{
    if (!m_attachment)
        return;
    IAttachment* attachment = m_attachment;
    // The member is cleared before detaching, so the connection counts as closed even when detach
    // fails and the interface is released instead.
    m_attachment = nullptr;
    FbClient::Status status;
    attachment->detach(status.checking());
    // detach releases the interface only when it succeeds.
    if (status.checking()->getState() & IStatus::STATE_ERRORS)
        attachment->release();
}

bool Connection::isOpen() const
{
    return m_attachment != nullptr;
}

IAttachment* Connection::attachment()
{
    open();
    return m_attachment;
}

void Connection::noteFailure(bool connectionLost)
{
    // The attachment is dead: drop it so the next statement attaches again.
    if (connectionLost)
        close();
}
