#pragma once

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace quor::core {

// While it lives, flushes the file system that holds a folder to disk, again
// and again on a thread of its own: the disk writes what the engine packed or
// unpacked while the engine goes on, and the flush that must come before a
// rename finds little left to do. Only a head start: a failure here is left
// to that final flush, which reports it.
class FlushBehind
{
public:
    explicit FlushBehind(const std::filesystem::path& folder);
    ~FlushBehind();
    FlushBehind(const FlushBehind&) = delete;
    FlushBehind& operator=(const FlushBehind&) = delete;
    FlushBehind(FlushBehind&&) = delete;
    FlushBehind& operator=(FlushBehind&&) = delete;

private:
    void flushUntilStopped();

    int m_fd;
    std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace quor::core
