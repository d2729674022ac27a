/*
 * Writes a desktop launcher that starts a chosen program with the profile and user-agent switches.
 * The user agent is checked for control characters before anything else. The file name gets the
 * launcher extension if it lacks it, and the entry's name, command, working folder and icon are
 * derived from the paths before the platform writer saves it. Writer errors come back as failure
 * outcomes, not exceptions.
 */
#include <algorithm>
#include <array>
#include <stdexcept>
#include <system_error>

#include "quor/core/Launch.h"
#include "quor/platform/DesktopEntry.h"

namespace fs = std::filesystem;

namespace quor::core {

namespace {

constexpr std::string_view kLauncherExtension = ".desktop";

// Icons looked for in the browser folder, best first.
constexpr std::array<const char*, 6> kIconNames{"product_logo_256.png",
                                                "product_logo_128.png",
                                                "product_logo_64.png",
                                                "product_logo_48.png",
                                                "quor.png",
                                                "quor.svg"};

// Returns the first name in kIconNames order that exists as a regular file, or an empty path when
// none does; a stat error counts as absent.
fs::path findIcon(const fs::path& browserDir)
{
    std::error_code ec;
    for (const char* name : kIconNames) {
        if (fs::is_regular_file(browserDir / name, ec)) {
            return browserDir / name;
        }
    }
    return {};
}

// A line break would end the Exec line of the launcher and, sent by the
// browser, the User-Agent header of every request: refuse control characters.
bool holdsControlCharacter(const std::string& text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20U || c == '\x7f';
    });
}

} // namespace

fs::path launcherFileName(const fs::path& chosen)
{
    // Only the last extension is compared: "Browser" becomes "Browser.desktop", "Browser.desktop"
    // is kept, and "Browser.sh" becomes "Browser.sh.desktop".
    if (chosen.extension() == kLauncherExtension) {
        return chosen;
    }
    return chosen.string() + std::string(kLauncherExtension);
}

Outcome CreateBrowserShortcut(const ProgramLayout& layout,
                              const fs::path& targetPath,
                              const fs::path& shortcutFile,
                              const std::string& userAgent)
{
    if (holdsControlCharacter(userAgent)) {
        return Outcome::failure("The user agent cannot hold line breaks, tabs or other control "
                                "characters. No launcher was saved.");
    }
    const fs::path file = launcherFileName(shortcutFile);
    const fs::path target = fs::absolute(targetPath).lexically_normal();
    platform::DesktopEntry entry;
    entry.name = file.stem().empty() ? "Quor" : file.stem().string();
    entry.exec = {target.string()};
    const auto arguments = shortcutArguments(layout, userAgent);
    entry.exec.insert(entry.exec.end(), arguments.begin(), arguments.end());
    // The icon is looked for in the target program's folder, which is also the launcher's working
    // folder.
    entry.workDir = target.parent_path();
    entry.icon = findIcon(entry.workDir);
    try {
        platform::writeDesktopEntry(file, entry);
    } catch (const std::system_error& error) {
        return Outcome::failure(std::string(error.what()) + ". No launcher was saved.");
    } catch (const std::invalid_argument& error) {
        return Outcome::failure(std::string(error.what()) + ". No launcher was saved.");
    }
    return Outcome::success("Launcher saved as " + file.string() + ".");
}

} // namespace quor::core
