#pragma once

// Owns one open file descriptor and closes it when it goes.

#include <utility>

#include <unistd.h>

namespace quor::archive::extract {

class UniqueFd
{
public:
    UniqueFd() = default;

    explicit UniqueFd(int fd)
        : m_fd(fd)
    {}

    ~UniqueFd() { reset(); }

    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    UniqueFd(UniqueFd&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {}

    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }

    int get() const { return m_fd; }

    bool valid() const { return m_fd >= 0; }

    // Closes the descriptor; returns close()'s error (0 when fine or not open).
    int reset()
    {
        if (m_fd < 0) {
            return 0;
        }
        const int rc = ::close(std::exchange(m_fd, -1));
        return rc == 0 ? 0 : errno;
    }

private:
    int m_fd = -1;
};

} // namespace quor::archive::extract
