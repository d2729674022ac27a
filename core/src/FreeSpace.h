#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quor::core {

// What a set of files and folders takes on a file system: whole blocks for
// each file, a block for each entry's metadata, and a reserve so the system
// is not left full.
struct SpaceDemand
{
    std::vector<std::uint64_t> fileSizes;
    std::uint64_t folderCount = 0;
};

// Why the file system that holds folder cannot take the demand; nothing when
// it can. Throws std::system_error when the file system cannot be asked.
std::optional<std::string> checkRoomFor(const std::filesystem::path& folder, const SpaceDemand& demand);

} // namespace quor::core
