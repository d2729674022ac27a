#pragma once

#include <filesystem>
#include <system_error>

namespace quor::core {

// Removes a file or a whole folder tree, also when it holds read-only folders
// (restored profiles can). Links are removed, never followed.
std::error_code removeTree(const std::filesystem::path& path);

} // namespace quor::core
