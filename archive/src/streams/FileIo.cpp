#include "streams/FileIo.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "abi/Streams.h"
#include "quor/archive/WideString.h"

namespace quor::archive {

namespace {

// The engine's code for a seek to a position before the start.
constexpr abi::HRESULT kNegativeSeek = abi::hresult(0x80070083U);

} // namespace

int FileHandle::close()
{
    if (m_fd < 0) {
        return 0;
    }
    const int result = ::close(std::exchange(m_fd, -1));
    return result == 0 ? 0 : errno;
}

SeekOutcome
seekTarget(std::int64_t current, std::int64_t offset, std::uint32_t origin, std::int64_t end)
{
    std::int64_t position = current;
    switch (origin) {
    case abi::STREAM_SEEK_SET:
        position = offset;
        break;
    case abi::STREAM_SEEK_CUR:
        position = current + offset;
        break;
    case abi::STREAM_SEEK_END:
        if (end < 0) {
            return {current, abi::S_FALSE};
        }
        position = end + offset;
        break;
    default:
        break;
    }
    if (position < 0) {
        return {current, kNegativeSeek};
    }
    return {position, abi::S_OK};
}

FileHandle openForReading(const std::wstring& name)
{
    return FileHandle(::open(toBytes(name).c_str(), O_RDONLY | O_CLOEXEC));
}

std::int64_t fileSize(const FileHandle& file)
{
    struct stat st
    {};

    if (!file.valid() || ::fstat(file.get(), &st) != 0) {
        return -1;
    }
    return st.st_size;
}

bool pathExists(const std::wstring& name)
{
    struct stat st
    {};

    return ::stat(toBytes(name).c_str(), &st) == 0;
}

// A regular file gives fewer bytes than asked only at its end, so a second
// call after a short read would only find that end again: one system call per
// engine read, where the engine asks once more anyway before it stops.
std::int64_t readAt(const FileHandle& file, void* data, std::uint64_t size, std::int64_t offset)
{
    for (;;) {
        const ssize_t n = ::pread(file.get(), data, size, offset);
        if (n >= 0 || errno != EINTR) {
            return n;
        }
    }
}

bool writeAllAt(const FileHandle& file, const void* data, std::uint64_t size, std::int64_t offset)
{
    const auto* bytes = static_cast<const char*>(data);
    std::uint64_t done = 0;
    while (done < size) {
        const ssize_t n =
            ::pwrite(file.get(), bytes + done, size - done, offset + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<std::uint64_t>(n);
    }
    return true;
}

} // namespace quor::archive
