#pragma once

#include "quor/archive/SevenZipArchive.h"
#include "quor/core/Outcome.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace quor::core {

struct RestoreRequest
{
    std::filesystem::path profileDir;
    std::filesystem::path archivePath;
    std::wstring password;
};

// Replaces the profile with the archive's items: extracts into a staging
// folder beside the profile, and swaps it in only after a complete,
// error-free extraction. On any failure or cancel the profile stays as it was.
Outcome restoreProfile(archive::TSevenZip& zip, const RestoreRequest& request);

// Removes what a killed backup, restore or import left beside the profile
// (staging folders, the profile set aside). Returns what it removed.
std::vector<std::filesystem::path> cleanUpInterruptedRuns(const std::filesystem::path& profileDir);

struct ArchiveItem
{
    std::wstring path;
    std::int64_t size = 0;
    std::int64_t packedSize = 0;
    bool isFolder = false;
    double modified = 0; // days since 1899-12-30, local time
};

// Lists the archive's items; the outcome says why when it cannot.
Outcome listArchive(archive::TSevenZip& zip,
                    const std::filesystem::path& archivePath,
                    const std::wstring& password,
                    std::vector<ArchiveItem>& items);

// Hands each item to visit as the listing goes by, keeping none: for archives
// of any number of items. visit may have seen some items when the listing
// fails.
Outcome listArchive(archive::TSevenZip& zip,
                    const std::filesystem::path& archivePath,
                    const std::wstring& password,
                    const std::function<void(const ArchiveItem&)>& visit);

// Tests every item; succeeds only when all are sound.
Outcome testArchive(archive::TSevenZip& zip,
                    const std::filesystem::path& archivePath,
                    const std::wstring& password);

} // namespace quor::core
