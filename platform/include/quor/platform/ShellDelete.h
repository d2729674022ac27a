#pragma once

#include <filesystem>

namespace quor::platform {

// Deletes a file, a folder (recursively) or the matches of a wildcard pattern
// in its last component ("dir/*.*" empties dir and keeps it). Symbolic links
// are removed, never followed. Returns true when everything that matched was
// deleted and something matched or the path existed; never throws.
bool ShellDelete(const std::filesystem::path& path);

} // namespace quor::platform
