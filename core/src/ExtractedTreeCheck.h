#pragma once

#include "quor/core/Restore.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace quor::core {

// Checks, item by item as a listing of the archive goes by, that an
// extraction below root left every file item under its stored path with its
// size (the browser's lock entries are never written). A safety net under the
// engine's own reports: an item it skipped without a word must not pass for
// restored. Keeps nothing per item but the ones that do not match, so a
// listing of any length costs no memory.
class ExtractedTreeCheck
{
public:
    explicit ExtractedTreeCheck(std::filesystem::path root);

    void check(const ArchiveItem& item);

    // The first file, by path, that the extraction did not leave as listed,
    // as text for the user; nothing when all are there.
    std::optional<std::string> firstMismatch() const;

private:
    std::filesystem::path m_root;
    // Path -> what is wrong with it. A later item of the same path (which the
    // extraction wrote over the earlier one) settles it.
    std::map<std::string, std::string> m_mismatches;
};

} // namespace quor::core
