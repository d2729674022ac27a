#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <sys/types.h>

namespace quor::platform {

// Starts program (a path, not looked up in PATH, no shell) with args as its
// separate arguments, in a session of its own that outlives this process:
// no terminal, standard streams on /dev/null, no inherited descriptors.
// workDir empty keeps the current folder. Returns the new process's id; throws
// std::system_error naming the program when it cannot be started (missing,
// not executable, bad working folder).
pid_t spawnDetached(const std::filesystem::path& program,
                    const std::vector<std::string>& args,
                    const std::filesystem::path& workDir = {});

} // namespace quor::platform
