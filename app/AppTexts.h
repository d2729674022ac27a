#pragma once

namespace quor::app {

// The caption of every error box, and the application's name.
inline constexpr const char* kApplicationTitle = "Quor Backup and Config Tool";

inline constexpr const char* kMainWindowCaption = "Quor Config & Backup Tool for QuorPortable";

} // namespace quor::app
