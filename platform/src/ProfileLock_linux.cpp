/*
 * Reads a profile folder's SingletonLock symbolic link, whose target names a host and a process id
 * joined by a dash. The profile counts as in use only when that host is this machine and the
 * process is still alive.
 */
#include <charconv>
#include <system_error>

#include "quor/platform/Processes.h"

namespace quor::platform {

std::optional<ProfileLock> readProfileLock(const std::filesystem::path& profileDir)
{
    std::error_code ec;
    const std::string target =
        std::filesystem::read_symlink(profileDir / "SingletonLock", ec).string();
    if (ec) {
        return std::nullopt;
    }
    // The host name may hold dashes itself; the pid follows the last one.
    const auto dash = target.rfind('-');
    if (dash == std::string::npos || dash == 0) {
        return std::nullopt;
    }
    ProfileLock lock;
    lock.host = target.substr(0, dash);
    const char* first = target.data() + dash + 1;
    const char* last = target.data() + target.size();
    // For "my-host-123" the last dash splits off host "my-host" and pid 123; trailing text, or a
    // pid of zero or less, rejects the lock.
    const auto [end, err] = std::from_chars(first, last, lock.pid);
    if (err != std::errc() || end != last || lock.pid <= 0) {
        return std::nullopt;
    }
    return lock;
}

bool isProfileInUse(const std::filesystem::path& profileDir)
{
    const auto lock = readProfileLock(profileDir);
    return lock && lock->host == hostName() && isProcessAlive(lock->pid);
}

} // namespace quor::platform
