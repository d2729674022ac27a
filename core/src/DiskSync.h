#pragma once

#include <filesystem>

namespace quor::core {

// Flushes a file's or a folder's content to the disk, so that a rename made
// afterwards never exposes a file whose data is still only in memory.
// Throws std::system_error naming the path.
void syncToDisk(const std::filesystem::path& path);

// Flushes everything written to the file system that holds path: one call
// instead of one per file when a whole tree was just extracted.
void syncFileSystem(const std::filesystem::path& path);

} // namespace quor::core
