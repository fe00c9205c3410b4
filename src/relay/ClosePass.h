#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include "relay/BillSettingsReader.h"
#include "relay/EntrySender.h"
#include "relay/RelayJournal.h"
#include "relay/RelayNotices.h"

struct RelayContext;
class DestinationSinks;

// The close-account pass: every close request of the tablet queue, in the
// order the database returns them, gets its conference bill; the account
// header is marked (STATUS 1) before the bill is sent, and the request is
// deleted after.
//
// The bill is recorded in the relay journal before it is sent and printed
// once: when it went out but the request could not be deleted, later cycles
// only retry the delete. A request that fails is set aside with its reason
// and tried again after a pause; the other requests go on. A row another
// transaction holds is left for the next cycle, never waited for.
class ClosePass {
public:
    ClosePass(RelayContext& ctx, RelayJournal& journal, DestinationSinks& sinks)
        : m_ctx(ctx)
        , m_journal(journal)
        , m_sender(ctx, journal, sinks)
    {
    }

    // Errors that concern every request (the connection, the request
    // select) pass to the caller.
    void run();

    // Requests that failed before their bill was recorded.
    QList<RelayProblem> problems() const;
    void dismiss(const QString& rowKey) { m_waiting.remove(rowKey); }

private:
    struct Request {
        QString rowKey;
        std::optional<qint64> rowVersion;
        std::optional<int> id;
        QString mesa;
        QString quant;
    };
    struct Waiting {
        QString mesa;
        QString reason;
        int failures = 0;
        QDateTime nextTry;
    };

    void handle(const Request& request);
    void billRequest(const Request& request);
    void finish(RelayJournal::Entry& entry);
    void deliver(RelayJournal::Entry& entry);
    void setAside(const Request& request, const QString& reason);
    QDateTime now() const;

    RelayContext& m_ctx;
    RelayJournal& m_journal;
    EntrySender m_sender;
    // Holds the shop settings lines from one request to the next: a missing
    // file keeps the lines read last.
    BillSettingsReader m_billSettings;
    QHash<QString, Waiting> m_waiting; // by the request's row key
};
