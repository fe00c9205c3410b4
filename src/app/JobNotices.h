#pragma once

#include <QList>

#include "output/print/JobWatcher.h"
#include "relay/NoticeBoard.h"

// The notices of print jobs that have not printed, as the "Avisos" window
// lists them: key (the job's title and the reason) and line (when it was
// sent, the queue, the table, waiter and slot, the reason, the items).
QList<NoticeBoard::JobNotice> JobNoticesOf(const QList<JobProblem>& problems);
