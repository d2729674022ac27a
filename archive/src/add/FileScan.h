#pragma once

// Add's scan: turns the entries of Files into the item table.

#include <cstdint>
#include <functional>
#include <string>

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

struct ScanResult
{
    ItemTable items;
    std::int64_t totalSize = 0;
};

ScanResult scanEntries(const TWideStringArray& entries, const ScanSettings& settings);

} // namespace quor::archive
