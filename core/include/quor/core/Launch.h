#pragma once

#include "quor/core/Outcome.h"
#include "quor/core/ProgramLayout.h"

#include <filesystem>
#include <string>
#include <vector>

namespace quor::core {

inline constexpr const char* kFixedUserAgent =
    "Mozilla/5.0 (Windows NT 6.1; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/38.0.2125.101 Safari/537.36";

// The browser's arguments when the tool starts it: the fixed user agent first,
// then the profile; each a separate argument, no quoting.
std::vector<std::string> launchArguments(const ProgramLayout& layout);

// Starts Quor/chrome detached; fails with a clear message when it is missing.
Outcome launchBrowser(const ProgramLayout& layout);

// The launcher's arguments: the profile first, then the given user agent.
std::vector<std::string> shortcutArguments(const ProgramLayout& layout, const std::string& userAgent);

// The chosen file name with ".desktop" appended when it lacks it.
std::filesystem::path launcherFileName(const std::filesystem::path& chosen);

// Writes a freedesktop launcher (mode 0755) that starts targetPath with the
// launcher arguments; the user agent is quoted by the desktop-entry rules.
Outcome CreateBrowserShortcut(const ProgramLayout& layout,
                              const std::filesystem::path& targetPath,
                              const std::filesystem::path& shortcutFile,
                              const std::string& userAgent);

} // namespace quor::core
