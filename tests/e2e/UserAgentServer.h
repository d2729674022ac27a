#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quor::test {

// A tiny HTTP server on 127.0.0.1 that answers every request with a small page
// and records the User-Agent header of each request for "/".
class UserAgentServer
{
public:
    UserAgentServer();
    ~UserAgentServer();
    UserAgentServer(const UserAgentServer&) = delete;
    UserAgentServer& operator=(const UserAgentServer&) = delete;
    UserAgentServer(UserAgentServer&&) = delete;
    UserAgentServer& operator=(UserAgentServer&&) = delete;

    std::string url() const;

    std::size_t pageRequestCount();

    // The User-Agent of the count-th page request, once it came within timeout.
    std::optional<std::string> waitForPageRequest(std::size_t count, std::chrono::seconds timeout);

private:
    void serve();
    void answer(int connection);

    int m_listener = -1;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::mutex m_mutex;
    std::condition_variable m_requested;
    std::vector<std::string> m_userAgents;
    std::thread m_thread;
};

} // namespace quor::test
