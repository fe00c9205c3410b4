#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

#include "output/OutputChannels.h"

// Runs work on a thread of its own and waits for it at most `deadline`,
// calling pump (when there is one) on the calling thread every few
// milliseconds meanwhile: a print job the print system takes its time over or
// a port path that stalls neither keeps the window from answering nor holds
// the caller for ever. The work's result or exception comes back as if it had
// run here. When the deadline passes first, OutputTimeout with timeoutText is
// thrown and the work is left to end on its own: its thread is detached and
// owns the work (so the work must own what it uses: capture by value) and the
// state through which it would have answered; nothing waits for it.
template <typename Work>
auto RunAside(Work work, std::chrono::milliseconds deadline, const std::function<void()>& pump,
    const std::string& timeoutText) -> std::invoke_result_t<Work&>
{
    using Result = std::invoke_result_t<Work&>;
    // A packaged task's future, unlike std::async's, does not wait for the
    // work when it is dropped.
    std::packaged_task<Result()> task(std::move(work));
    std::future<Result> done = task.get_future();
    try {
        std::thread(std::move(task)).detach();
    } catch (const std::system_error& e) {
        throw OutputError(std::string("Não foi possível iniciar a tarefa de saída: ") + e.what());
    }

    const auto giveUp = std::chrono::steady_clock::now() + deadline;
    const auto step = std::chrono::milliseconds(pump ? 5 : 50);
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= giveUp) {
            if (done.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready)
                break;
            throw OutputTimeout(timeoutText);
        }
        const auto wait = std::min<std::chrono::steady_clock::duration>(step, giveUp - now);
        if (done.wait_for(wait) == std::future_status::ready)
            break;
        if (pump)
            pump();
    }
    return done.get();
}
