/*
 * Builds the command-line switches the browser starts with: a fixed user agent plus the absolute,
 * normalized profile folder, or, for a saved launcher, the profile folder plus a caller-chosen
 * agent.
 */
#include "quor/core/Launch.h"

namespace quor::core {

namespace {

std::string profileSwitch(const ProgramLayout& layout)
{
    return "-user-data-dir=" +
           std::filesystem::absolute(layout.profileDir()).lexically_normal().string();
}

} // namespace

std::vector<std::string> launchArguments(const ProgramLayout& layout)
{
    return {std::string("--user-agent=") + kFixedUserAgent, profileSwitch(layout)};
}

std::vector<std::string> shortcutArguments(const ProgramLayout& layout,
                                           const std::string& userAgent)
{
    return {profileSwitch(layout), "--user-agent=" + userAgent};
}

} // namespace quor::core
