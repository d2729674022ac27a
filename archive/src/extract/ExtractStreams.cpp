/*
 * Writes extracted bytes either to a file descriptor, retrying interrupted and partial writes and
 * keeping the first errno, or into an in-memory link target that flags an overlong target instead
 * of storing it.
 */
#include "extract/ExtractStreams.h"

#include <cerrno>
#include <climits>

#include <unistd.h>

namespace quor::archive::extract {

abi::HRESULT
FileOutStream::Write(const void* data, std::uint32_t size, std::uint32_t* processedSize) noexcept
{
    const auto* bytes = static_cast<const char*>(data);
    std::uint32_t done = 0;
    // Stops at the first real error; any later call writes nothing, reports 0 bytes processed and
    // returns E_FAIL.
    while (done < size && m_error == 0) {
        const ssize_t n = ::write(m_fd.get(), bytes + done, size - done);
        if (n < 0) {
            if (errno != EINTR) {
                m_error = errno;
            }
            continue;
        }
        done += static_cast<std::uint32_t>(n);
    }
    if (processedSize) {
        *processedSize = done;
    }
    return m_error == 0 ? abi::S_OK : abi::E_FAIL;
}

int FileOutStream::close()
{
    const int closeError = m_fd.close();
    return m_error != 0 ? m_error : closeError;
}

// Reserved up front so that Write never allocates.
LinkTargetStream::LinkTargetStream()
{
    m_target.reserve(PATH_MAX);
}

abi::HRESULT
LinkTargetStream::Write(const void* data, std::uint32_t size, std::uint32_t* processedSize) noexcept
{
    // The >= leaves room for the terminating NUL; a write that would overflow is dropped but
    // reported as consumed, with S_OK.
    if (m_target.size() + size >= PATH_MAX) {
        m_tooLong = true;
    } else {
        m_target.append(static_cast<const char*>(data), size);
    }
    if (processedSize) {
        *processedSize = size;
    }
    return abi::S_OK;
}

} // namespace quor::archive::extract
