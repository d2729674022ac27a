#pragma once

#include <filesystem>

namespace quor::core {

// The privacy switch's state: the privacy file exists (following links).
bool privacySwitchOn(const std::filesystem::path& privacyFile);

// On: the file holds exactly "1\r\n"; throws std::runtime_error with a message
// naming the file when it cannot be written. Off: the file is deleted, silently.
void setPrivacySwitch(const std::filesystem::path& privacyFile, bool on);

} // namespace quor::core
