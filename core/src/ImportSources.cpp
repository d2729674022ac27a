/*
 * Gives the Chrome and Chromium user-data folders inside a local application-data folder, and asks
 * the platform whether a profile folder is in use.
 */
#include "quor/core/Import.h"
#include "quor/platform/Processes.h"

namespace quor::core {

std::filesystem::path chromeUserDataDir(const std::filesystem::path& localAppData)
{
    return localAppData / "google-chrome";
}

std::filesystem::path chromiumUserDataDir(const std::filesystem::path& localAppData)
{
    return localAppData / "chromium";
}

bool isSourceBrowserRunning(const std::filesystem::path& userDataDir)
{
    // The answer comes wholly from platform::isProfileInUse for the given folder.
    return platform::isProfileInUse(userDataDir);
}

} // namespace quor::core
