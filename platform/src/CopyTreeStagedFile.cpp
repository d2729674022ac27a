/*
 * Implements StagedFile around one temporary file that sits beside the target. The constructor
 * creates the file, write fills it, and commit sets its mode, flushes it, closes it and renames it
 * over the target. The destructor closes and unlinks whatever was not committed. Every failure
 * throws through fail, which names the target and not the temporary file.
 */
#include "CopyTreeStagedFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quor::platform {

StagedFile::StagedFile(std::filesystem::path target)
    : m_target(std::move(target))
{
    // A bare file name has no parent, so the temporary file goes in the current folder; either way
    // it shares the target's folder, which the rename in commit relies on.
    const auto folder = m_target.has_parent_path() ? m_target.parent_path() : ".";
    std::string pattern = (folder / ("." + m_target.filename().string() + ".XXXXXX")).string();
    // mkostemp rewrites the six X's in place, which is why pattern is a mutable string and
    // m_tempPath is taken from it only afterwards; for a target "a/b.desktop" the file is
    // "a/.b.desktop." plus six random characters.
    m_fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (m_fd < 0) {
        fail(errno, "Cannot write");
    }
    m_tempPath = pattern;
}

StagedFile::~StagedFile()
{
    if (m_fd >= 0) {
        close(m_fd);
    }
    // commit clears m_tempPath after the rename, so a committed file is never unlinked here.
    if (!m_tempPath.empty()) {
        unlink(m_tempPath.c_str());
    }
}

void StagedFile::write(std::string_view data)
{
    while (!data.empty()) {
        const ssize_t n = ::write(m_fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            fail(errno, "Cannot write");
        }
        // A short write leaves the rest of data for the next pass of the loop.
        data.remove_prefix(static_cast<size_t>(n));
    }
}

void StagedFile::commit(mode_t mode)
{
    if (fchmod(m_fd, mode) != 0 || fsync(m_fd) != 0) {
        fail(errno, "Cannot write");
    }
    // m_fd is reset before close, so the destructor cannot close the descriptor a second time even
    // when close fails and throws.
    const int fd = m_fd;
    m_fd = -1;
    if (close(fd) != 0) {
        fail(errno, "Cannot write");
    }
    if (std::rename(m_tempPath.c_str(), m_target.c_str()) != 0) {
        fail(errno, "Cannot replace");
    }
    m_tempPath.clear();
}

void StagedFile::fail(int error, const char* action) const
{
    throw std::system_error(
        error, std::generic_category(), std::string(action) + " " + m_target.string());
}

} // namespace quor::platform
