#pragma once

#include "quor/core/Restore.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quor::core {

// What a complete extraction of an archive leaves: every file item under its
// stored path (relative, "/" between steps) with its size (the browser's lock
// entries are never written).
struct ExpectedTree
{
    std::map<std::string, std::uint64_t> files;
};

ExpectedTree expectedTree(const std::vector<ArchiveItem>& items);

// The first file the extraction below root did not leave as listed, as text
// for the user; nothing when all are there. A safety net under the engine's
// own reports: an item it skipped without a word must not pass for restored.
std::optional<std::string> findMissingFile(const std::filesystem::path& root, const ExpectedTree& expected);

} // namespace quor::core
