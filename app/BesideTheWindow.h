#pragma once

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

class QObject;

namespace quor::app {

// Runs work on a thread of its own while the caller's event loop goes on, and
// returns once it ended: the window repaints and takes Cancel however long
// the engine goes without reporting (allocating its dictionary, flushing a
// large archive to disk). Rethrows what the work threw.
void runBesideTheEventLoop(const std::function<void()>& work);

template <typename Work>
auto runBesideTheWindow(Work&& work) -> std::invoke_result_t<Work&>
{
    std::optional<std::invoke_result_t<Work&>> result;
    runBesideTheEventLoop([&] { result.emplace(work()); });
    return std::move(*result);
}

// Runs call on the thread context lives in and waits for it: how work beside
// the window asks the user something. Rethrows what call threw.
void callOnThreadOf(QObject* context, const std::function<void()>& call);

} // namespace quor::app
