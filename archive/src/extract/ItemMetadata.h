#pragma once

// An item's stored time and attributes, and how they are put on a restored
// file, folder or link. Always through a descriptor or relative to an open
// folder without following links, so they land on the item itself.

#include <cstdint>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <time.h>

#include "abi/PropVariant.h"

namespace quor::archive::extract {

struct ItemMetadata
{
    std::optional<abi::FILETIME> modified;
    std::optional<std::uint32_t> attributes;

    // The Unix mode kept in the high 16 bits when bit 0x8000 is set.
    std::optional<mode_t> unixMode() const;
    bool isSymlink() const;
};

timespec toTimespec(abi::FILETIME time);

// Days since 1899-12-30 in local time, the date-time the events carry.
double toLocalDateTime(abi::FILETIME time);

// The mode a new file is created with: private to its owner when the stored
// mode will be put on it afterwards, else the usual default (the umask applies).
mode_t creationMode(const ItemMetadata& meta);

// Puts the stored mode (or the read-only attribute) and modification time on
// an open file; returns 0 or errno.
int applyToFile(int fd, const ItemMetadata& meta);

// The same for a folder: only a stored Unix mode counts.
int applyToFolder(int fd, const ItemMetadata& meta);

// The modification time of a link itself; returns 0 or errno.
int applyToLink(int folderFd, const std::string& name, const ItemMetadata& meta);

} // namespace quor::archive::extract
