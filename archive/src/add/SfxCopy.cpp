/*
 * Copies an SFX module into a new file in 64 KiB blocks at explicit offsets, makes the copy
 * owner-executable, and removes it again if any step fails.
 */
#include "add/SfxCopy.h"

#include <array>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "quor/archive/WideString.h"
#include "streams/FileIo.h"

namespace quor::archive {

namespace {

constexpr mode_t kOwnerOnlyExecutable = 0700;

int copyContent(const FileHandle& from, const FileHandle& to)
{
    std::array<char, 65536> buffer{};
    std::int64_t offset = 0;
    for (;;) {
        const std::int64_t n = readAt(from, buffer.data(), buffer.size(), offset);
        // A negative read or a failed write returns that step's errno; a read of 0 is the end of
        // the source.
        if (n < 0) {
            return errno;
        }
        if (n == 0) {
            return 0;
        }
        if (!writeAllAt(to, buffer.data(), static_cast<std::uint64_t>(n), offset)) {
            return errno;
        }
        offset += n;
    }
}

} // namespace

int copySfxModule(const std::wstring& module, const std::wstring& target)
{
    const FileHandle from = openForReading(module);
    if (!from.valid()) {
        return errno;
    }
    const std::string targetBytes = toBytes(target);
    FileHandle to(
        ::open(targetBytes.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kOwnerOnlyExecutable));
    if (!to.valid()) {
        // With O_EXCL an existing target fails here, before the unlink below could remove it.
        return errno;
    }
    int error = copyContent(from, to);
    // The mode given to open is narrowed by the umask, so fchmod sets 0700 exactly.
    if (error == 0 && ::fchmod(to.get(), kOwnerOnlyExecutable) != 0) {
        error = errno;
    }
    // A close error counts only when no earlier error is being kept.
    if (const int closeError = to.close(); error == 0) {
        error = closeError;
    }
    if (error != 0) {
        ::unlink(targetBytes.c_str());
    }
    return error;
}

} // namespace quor::archive
