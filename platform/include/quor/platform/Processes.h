#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace quor::platform {

// Executable names of all running processes, read from procRoot (/proc):
// each /proc/PID/comm, and the basename of argv[0] where it differs.
// Throws std::system_error when procRoot cannot be read at all.
std::vector<std::string> GetProcessList(const std::filesystem::path& procRoot = "/proc");

// Whether a process of that executable name runs; wholeEntry false compares
// only the part after the last '/', '\\' or ':'. ASCII letters ignore case.
bool IsProcessRunning(std::string_view exeName,
                      bool wholeEntry,
                      const std::filesystem::path& procRoot = "/proc");

bool isProcessAlive(pid_t pid);

std::string hostName();

// The owner named by a browser profile's SingletonLock link ("host-pid").
struct ProfileLock
{
    std::string host;
    pid_t pid = 0;
};

std::optional<ProfileLock> readProfileLock(const std::filesystem::path& profileDir);

// True when the profile's lock names this host and a live process.
bool isProfileInUse(const std::filesystem::path& profileDir);

} // namespace quor::platform
