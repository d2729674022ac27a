#include "FlushBehind.h"

#include <chrono>

#include <fcntl.h>
#include <unistd.h>

namespace quor::core {

namespace {

// Short enough that little is left for the final flush, long enough that an
// idle disk costs nothing.
constexpr std::chrono::milliseconds kPause{10};

} // namespace

FlushBehind::FlushBehind(const std::filesystem::path& folder)
    : m_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    if (m_fd >= 0) {
        m_thread = std::thread([this] { flushUntilStopped(); });
    }
}

FlushBehind::~FlushBehind()
{
    if (m_thread.joinable()) {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_stopped.notify_one();
        m_thread.join();
    }
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

void FlushBehind::flushUntilStopped()
{
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        lock.unlock();
        (void)::syncfs(m_fd);
        lock.lock();
        m_stopped.wait_for(lock, kPause, [this] { return m_stop; });
    }
}

} // namespace quor::core
