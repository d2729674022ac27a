#pragma once

#include <filesystem>

namespace quor::platform {

enum class SpecialFolder
{
    // Where browsers keep their user data: $XDG_CONFIG_HOME, else ~/.config.
    LocalAppData,
};

// The folder's path without a trailing separator; empty when it cannot be resolved.
std::filesystem::path GetSpecialFolderPath(SpecialFolder folder);

} // namespace quor::platform
