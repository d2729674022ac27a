#include "FreeSpace.h"

#include "quor/core/ByteCount.h"

#include <cerrno>
#include <sys/statvfs.h>
#include <system_error>

namespace quor::core {

namespace {

constexpr std::uint64_t kReserveBytes = 8ULL << 20U;

// Sizes come from an archive's headers, which anybody can write: a sum that
// wrapped around would let a huge announced size pass as a small one.
std::uint64_t addCapped(std::uint64_t a, std::uint64_t b)
{
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

std::uint64_t roundUp(std::uint64_t value, std::uint64_t unit)
{
    return addCapped(value, unit - 1) / unit * unit;
}

} // namespace

std::optional<std::string> checkRoomFor(const std::filesystem::path& folder, const SpaceDemand& demand)
{
    struct statvfs fs{};
    if (::statvfs(folder.c_str(), &fs) != 0) {
        throw std::system_error(errno, std::generic_category(), "Cannot read the free space of " + folder.string());
    }
    const std::uint64_t block = fs.f_frsize != 0 ? fs.f_frsize : 4096;
    const std::uint64_t entries = demand.fileSizes.size() + demand.folderCount;
    std::uint64_t needed = addCapped(kReserveBytes, entries * block);
    for (const auto size : demand.fileSizes) {
        needed = addCapped(needed, roundUp(size, block));
    }
    const std::uint64_t available = static_cast<std::uint64_t>(fs.f_bavail) * block;
    if (needed > available) {
        return "Not enough free space in " + folder.string() + ": the restored profile needs about " +
               formatBytes(needed) + ", but only " + formatBytes(available) + " is free.";
    }
    // Some file systems (btrfs, many network ones) report no inode count at all.
    if (fs.f_files != 0 && entries > fs.f_favail) {
        return "Not enough free file entries (inodes) in " + folder.string() + ": the restored profile has " +
               std::to_string(entries) + " entries, but only " + std::to_string(fs.f_favail) + " are free.";
    }
    return std::nullopt;
}

} // namespace quor::core
