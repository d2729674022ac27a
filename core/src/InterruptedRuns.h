#pragma once

#include <filesystem>
#include <vector>

namespace quor::core {

// Removes the pending archives that killed backups left in folder (those of
// runs still going stay). Returns what it removed.
std::vector<std::filesystem::path> removePendingArchivesOfDeadRuns(const std::filesystem::path& folder);

} // namespace quor::core
