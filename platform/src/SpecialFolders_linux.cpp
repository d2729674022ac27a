/*
 * Maps a SpecialFolder to a Linux path. LocalAppData is XDG_CONFIG_HOME when that is absolute,
 * otherwise ".config" under the home folder, which comes from HOME or else the password database.
 * An empty path means no folder could be found.
 */
#include "quor/platform/SpecialFolders.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace quor::platform {

namespace {

std::filesystem::path homeDir()
{
    // NOLINTNEXTLINE(concurrency-mt-unsafe): read once on the UI thread.
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return home;
    }
    // NOLINTNEXTLINE(concurrency-mt-unsafe)
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) {
        return pw->pw_dir;
    }
    return {};
}

std::filesystem::path withoutTrailingSeparator(std::filesystem::path p)
{
    std::string s = p.native();
    // Stops at one character so "/" stays "/", while "/x/.config//" becomes "/x/.config".
    while (s.size() > 1 && s.back() == '/') {
        s.pop_back();
    }
    return s;
}

} // namespace

std::filesystem::path GetSpecialFolderPath(SpecialFolder folder)
{
    switch (folder) {
    case SpecialFolder::LocalAppData: {
        // NOLINTNEXTLINE(concurrency-mt-unsafe)
        const char* xdg = std::getenv("XDG_CONFIG_HOME");
        // The XDG rules ignore a relative value.
        if (xdg != nullptr && xdg[0] == '/') {
            return withoutTrailingSeparator(xdg);
        }
        const auto home = homeDir();
        return home.empty() ? std::filesystem::path{} : withoutTrailingSeparator(home / ".config");
    }
    }
    // Any other value yields an empty path.
    return {};
}

} // namespace quor::platform
