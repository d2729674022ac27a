#pragma once

// One entry of Add's item table, as the scan found it on disk.

#include <cstdint>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "abi/PropVariant.h"

namespace quor::archive {

constexpr std::uint32_t kAttrReadOnly = 0x01;
constexpr std::uint32_t kAttrDirectory = 0x10;
constexpr std::uint32_t kAttrArchive = 0x20;
// The high 16 bits hold the Unix mode.
constexpr std::uint32_t kAttrUnixExtension = 0x8000;

struct ScanItem
{
    std::wstring path; // full path as found (a wildcard entry's folder: already without its root)
    std::int64_t size = 0;
    abi::FILETIME mtime{};
    std::uint32_t attributes = 0;

    bool isDirectory() const { return (attributes & kAttrDirectory) != 0; }

    bool isSymlink() const { return S_ISLNK(attributes >> 16U); }
};

using ItemTable = std::vector<ScanItem>;

// 100-nanosecond ticks since 1601-01-01 UTC, the engine's time form.
abi::FILETIME toFileTime(const timespec& t);

// Attributes the way the 7z command line stores them for a Unix file.
std::uint32_t attributesOf(mode_t mode);

// The item for a file or folder described by lstat().
ScanItem makeScanItem(std::wstring path, const struct stat& st);

} // namespace quor::archive
