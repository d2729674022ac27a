#pragma once

// Add's scan: turns the entries of Files into the item table.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "add/ScanItem.h"
#include "quor/archive/SevenZipArchive.h"

namespace quor::archive {

struct ScanSettings
{
    std::wstring rootDir; // AddRootDir as the user set it (upper-cased by Add)
    AddOpts options;
    const TWideStringArray* excludedNames = nullptr;
    std::function<bool()> cancelRequested;
};

// A folder or entry the scan could not read: its content would be missing
// from the archive without a word.
struct ScanFailure
{
    std::wstring path;
    int error = 0; // errno
};

struct ScanResult
{
    ItemTable items;
    std::int64_t totalSize = 0;
    std::vector<ScanFailure> failures;
};

ScanResult scanEntries(const TWideStringArray& entries, const ScanSettings& settings);

} // namespace quor::archive
