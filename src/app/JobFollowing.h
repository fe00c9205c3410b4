#pragma once

#include <functional>

#include <QDateTime>
#include <QList>

#include "output/print/JobWatcher.h"

// How the window follows the print jobs the relay sent: it hands each one
// over, and on a timer of its own asks which have not printed and why. The
// program plugs in a JobWatcher (of), tests a scripted stand-in.
struct JobFollowing {
    std::function<void(const WatchedJob&)> watch;
    std::function<QList<JobProblem>(const QDateTime&)> poll;
    // Stops following the job of that title (cancelled on purpose, for a
    // reprint that took its place); may be empty.
    std::function<void(const QString& title)> forget;

    template <typename Watcher> static JobFollowing of(Watcher& watcher)
    {
        return { [&watcher](const WatchedJob& job) { watcher.watch(job); },
            [&watcher](const QDateTime& now) { return watcher.poll(now); },
            [&watcher](const QString& title) { watcher.forget(title); } };
    }
};
