/*
 * Runs a loopback HTTP listener on a port the kernel picks and serves it from one background
 * thread, which takes one connection at a time, reads the request head and answers every request
 * with the same small HTML page. For each request whose line starts with "GET / ", the User-Agent
 * value is appended to a list under a mutex, and waiting callers are woken through a condition
 * variable. A test can therefore block in waitForPageRequest until the n-th page load arrives. The
 * destructor sets the stop flag and joins the thread, which sees the flag at its next poll.
 */
#include "UserAgentServer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quor::test {

namespace {

// Poll interval of the accept loop. While no connection is being answered, it bounds how long
// serve() takes to notice m_stopping.
constexpr int kPollMs = 100;

// Each byte goes through unsigned char so that tolower never gets a negative value for bytes above
// 127. It is used to match header names regardless of case.
std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
        return static_cast<char>(std::tolower(c));
    });
    return text;
}

// The request head, read until its empty line or a two-second silence.
std::string readHead(int connection)
{
    std::string head;
    std::array<char, 4096> buffer{};
    // Keeps reading until the blank line that ends the head has arrived. Any body bytes that came
    // in the same recv stay in head.
    while (head.find("\r\n\r\n") == std::string::npos) {
        pollfd ready{connection, POLLIN, 0};
        // Zero means two seconds passed with nothing to read, and a negative result is an error.
        // Either one ends the read, and whatever arrived is answered.
        if (poll(&ready, 1, 2000) <= 0) {
            break;
        }
        const ssize_t n = recv(connection, buffer.data(), buffer.size(), 0);
        // Zero means the peer closed its side.
        if (n <= 0) {
            break;
        }
        head.append(buffer.data(), static_cast<size_t>(n));
    }
    return head;
}

// Finds the name in a lowered copy, then cuts the value from the original text so its case is
// kept. The offset skips the CRLF, the name and the colon, then any leading spaces. For
// "\r\nUser-Agent: X\r\n" found at 0, it starts 13 characters in and returns "X". The match must
// follow a CRLF, so the request line is never taken. An absent header gives an empty string.
std::string headerValue(const std::string& head, const std::string& name)
{
    const std::string lowered = lowerCase(head);
    const auto at = lowered.find("\r\n" + lowerCase(name) + ":");
    if (at == std::string::npos) {
        return {};
    }
    const auto start = head.find_first_not_of(' ', at + 3 + name.size());
    return head.substr(start, head.find("\r\n", start) - start);
}

} // namespace

// Binds port 0 on loopback so the kernel chooses a free port, and getsockname then writes the real
// port back into address. Any failing step throws before the thread is started.
UserAgentServer::UserAgentServer()
{
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // NOLINTBEGIN(cppcoreguidelines-pro-type-reinterpret-cast): the sockets API
    if (m_listener < 0 ||
        bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_listener, 16) != 0 ||
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    // NOLINTEND(cppcoreguidelines-pro-type-reinterpret-cast)
    m_port = ntohs(address.sin_port);
    // The thread starts last, once m_listener and m_port are set.
    m_thread = std::thread([this] { serve(); });
}

// Joins before closing the listener, so serve() never polls a closed descriptor. The join can take
// one kPollMs tick, or longer while a connection is being read.
UserAgentServer::~UserAgentServer()
{
    m_stopping = true;
    m_thread.join();
    close(m_listener);
}

std::string UserAgentServer::url() const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + "/";
}

std::size_t UserAgentServer::pageRequestCount()
{
    const std::lock_guard lock(m_mutex);
    return m_userAgents.size();
}

// Waits under the mutex until at least count page requests are recorded, rechecking after each
// notify. count is 1-based: count 2 returns the second request's User-Agent, or nullopt if it did
// not arrive within timeout.
std::optional<std::string> UserAgentServer::waitForPageRequest(std::size_t count,
                                                               std::chrono::seconds timeout)
{
    std::unique_lock lock(m_mutex);
    if (!m_requested.wait_for(lock, timeout, [&] { return m_userAgents.size() >= count; })) {
        return std::nullopt;
    }
    return m_userAgents[count - 1];
}

// Answers connections one by one on the server thread. A poll timeout or error just loops back to
// recheck m_stopping.
void UserAgentServer::serve()
{
    while (!m_stopping) {
        pollfd ready{m_listener, POLLIN, 0};
        if (poll(&ready, 1, kPollMs) <= 0) {
            continue;
        }
        const int connection = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0) {
            answer(connection);
            // Every connection is closed after one response, which matches the Connection: close
            // header.
            close(connection);
        }
    }
}

// Only a request line starting with "GET / " is recorded. "GET /favicon.ico" still gets the page
// but leaves the list alone, because the character after the slash is not a space.
void UserAgentServer::answer(int connection)
{
    const std::string head = readHead(connection);
    if (head.rfind("GET / ", 0) == 0) {
        const std::lock_guard lock(m_mutex);
        m_userAgents.push_back(headerValue(head, "User-Agent"));
        // Wakes every waiter, and each one rechecks its own count.
        m_requested.notify_all();
    }
    const std::string body = "<!doctype html><title>Quor</title><p>Quor test page</p>";
    const std::string response = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                                 std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
                                 body;
    // MSG_NOSIGNAL keeps a peer that already hung up from raising SIGPIPE in the test process. The
    // result is ignored because the connection is closed right after.
    const auto sent = send(connection, response.data(), response.size(), MSG_NOSIGNAL);
    (void)sent;
}

} // namespace quor::test
