#pragma once

#include "quor/archive/SevenZipArchive.h"
#include "quor/core/Outcome.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quor::core {

struct BackupRequest
{
    std::filesystem::path profileDir;
    std::filesystem::path archivePath; // already cleaned (SanitizeArchivePath for the window)
    // Unset: the component keeps the strength it has.
    std::optional<archive::TCompressStrength> strength;
    bool purgeCache = false;
    std::int64_t volumeSize = 0; // bytes per volume, 0 for one file
    bool sfx = false;
    std::wstring password;
};

// The cache folders, of those that exist, that the purge empties (the browser's real ones and the
// legacy "User Data/Default/Cache").
std::vector<std::filesystem::path> cacheFolders(const std::filesystem::path& profileDir);

// Empties every cache folder, keeping the folders themselves. Never fails the
// backup: returns the folders it could not empty (files in use, no rights).
std::vector<std::filesystem::path> purgeCache(const std::filesystem::path& profileDir);

// Packs the profile into the archive with zip, whose progress events the
// caller has set. Writes under a temporary name beside the archive, tests it,
// then renames it into place (mode 0600); an older archive of that name
// survives any failure. Cancel with zip.Cancel() from a progress handler.
Outcome backupProfile(archive::TSevenZip& zip, const BackupRequest& request);

} // namespace quor::core
