#pragma once

#include <chrono>
#include <functional>
#include <future>

// Runs work on a thread of its own and, until it is done, calls pump on the
// calling thread every few milliseconds: a print job the print system takes
// its time over (a scheduler writing its files, a port path that stalls)
// does not keep the window from answering. The work's result or exception
// comes back as if it had run here.
template <typename Work> auto RunAside(Work work, const std::function<void()>& pump) -> decltype(work())
{
    if (!pump)
        return work();
    std::future<decltype(work())> done = std::async(std::launch::async, std::move(work));
    while (done.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        pump();
    return done.get();
}
