#pragma once

// An open file descriptor, closed when the owner goes.

#include <utility>

namespace quor::archive {

class FileHandle
{
public:
    FileHandle() = default;

    explicit FileHandle(int fd)
        : m_fd(fd)
    {}

    FileHandle(FileHandle&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {}

    FileHandle& operator=(FileHandle&& other) noexcept
    {
        if (this != &other) {
            close();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }

    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    ~FileHandle() { close(); }

    bool valid() const { return m_fd >= 0; }

    int get() const { return m_fd; }

    // Closes the file; returns 0 or the system error code.
    int close();

private:
    int m_fd = -1;
};

} // namespace quor::archive
