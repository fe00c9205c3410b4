#pragma once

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

    // Reads the names again; true when they differ from those held.
    bool refresh();

    // The installed queues now.
    static QStringList installed();

private:
    Reader m_read;
    QStringList m_names;
    bool m_readOnce = false;
};
