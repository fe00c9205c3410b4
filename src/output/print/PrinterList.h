#pragma once

#include <chrono>
#include <functional>

#include <QStringList>

// The print system's queues, as the destination lists and the reprint list
// offer them, read again on demand: a queue added or removed after start
// shows at the next refresh.
class PrinterList {
public:
    // Reads the names of the installed queues; installed() unless a test
    // gives another.
    using Reader = std::function<QStringList()>;
    explicit PrinterList(Reader read = &PrinterList::installed);

    // The names as last read, in the print system's order.
    const QStringList& names() const { return m_names; }

    // Reads the names again; true when they differ from those held. When
    // the reader throws OutputError (the print system did not answer), the
    // names held stay and it returns false.
    bool refresh();

    // The installed queues now, read on a thread of its own while the caller
    // waits at most kReadDeadline: throws
    // OutputTimeout when the print system does not answer within
    // kReadDeadline, OutputError while an earlier read has not returned.
    static QStringList installed();
    static constexpr std::chrono::milliseconds kReadDeadline { 5000 };

private:
    Reader m_read;
    QStringList m_names;
    bool m_readOnce = false;
};
