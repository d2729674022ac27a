/*
 * Flushes a file, or the whole file system holding a path, to disk through a descriptor opened
 * read-only. Both entry points share flushThrough, which throws std::system_error naming the path
 * when the open or the flush fails.
 */
#include "DiskSync.h"

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace quor::core {

namespace {

void flushThrough(const std::filesystem::path& path, int (*flush)(int))
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw std::system_error(errno, std::generic_category(), "Cannot open " + path.string());
    }
    const int result = flush(fd);
    // errno is saved before close(), which may change it, so the exception reports the flush's own
    // error.
    const int flushError = errno;
    ::close(fd);
    if (result != 0) {
        throw std::system_error(flushError, std::generic_category(), "Cannot flush " + path.string() + " to disk");
    }
}

} // namespace

void syncToDisk(const std::filesystem::path& path)
{
    flushThrough(path, ::fsync);
}

void syncFileSystem(const std::filesystem::path& path)
{
    flushThrough(path, ::syncfs);
}

} // namespace quor::core
