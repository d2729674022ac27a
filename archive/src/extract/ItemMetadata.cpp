/*
 * Converts an item's stored FILETIME and attribute word into timespecs, local date-times and Unix
 * modes, and puts them on restored items. Only the modification time is ever set, and the access
 * time is left alone through UTIME_OMIT; links are handled relative to their folder with
 * AT_SYMLINK_NOFOLLOW.
 */
#include "extract/ItemMetadata.h"

#include <array>
#include <cerrno>

#include <fcntl.h>

namespace quor::archive::extract {

namespace {

constexpr std::uint32_t kAttributeReadOnly = 0x01;
constexpr std::uint32_t kAttributeUnixExtension = 0x8000;
constexpr std::int64_t kTicksPerSecond = 10'000'000;
// FILETIME ticks from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kUnixEpochTicks = 116'444'736'000'000'000;
// Days from 1899-12-30 to 1970-01-01.
constexpr double kDateTimeUnixEpoch = 25569.0;
// Set-user and set-group bits are not restored from an archive.
constexpr mode_t kRestorableBits = 01777;

// The access slot is always omitted, and the modified slot too when no time is stored.
std::array<timespec, 2> modifiedOnly(const ItemMetadata& meta)
{
    timespec omit{};
    omit.tv_nsec = UTIME_OMIT;
    return {omit, meta.modified ? toTimespec(*meta.modified) : omit};
}

int putTimes(int fd, const ItemMetadata& meta)
{
    if (!meta.modified) {
        return 0;
    }
    const auto times = modifiedOnly(meta);
    return futimens(fd, times.data()) == 0 ? 0 : errno;
}

} // namespace

std::optional<mode_t> ItemMetadata::unixMode() const
{
    if (!attributes || (*attributes & kAttributeUnixExtension) == 0) {
        return std::nullopt;
    }
    // The mode lives in the high half: for example, attributes 0x81A48000 give 0x81A4, a regular
    // file with mode 0644.
    return static_cast<mode_t>(*attributes >> 16U);
}

bool ItemMetadata::isSymlink() const
{
    const auto mode = unixMode();
    return mode && S_ISLNK(*mode);
}

timespec toTimespec(abi::FILETIME time)
{
    const auto ticks = static_cast<std::int64_t>((std::uint64_t{time.dwHighDateTime} << 32U) |
                                                 time.dwLowDateTime) -
                       kUnixEpochTicks;
    std::int64_t seconds = ticks / kTicksPerSecond;
    std::int64_t rest = ticks % kTicksPerSecond;
    // Division truncates toward zero, so times before 1970 are floored: ticks of -1 give seconds 0
    // and rest -1, adjusted to -1 s and 9,999,999 ticks, which is 999,999,900 ns.
    if (rest < 0) {
        --seconds;
        rest += kTicksPerSecond;
    }
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(seconds);
    ts.tv_nsec = static_cast<long>(rest * 100);
    return ts;
}

double toLocalDateTime(abi::FILETIME time)
{
    const timespec ts = toTimespec(time);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    // tm_gmtoff shifts UTC seconds to local wall time; for example, 86,400 s at offset 0 gives
    // 25,569 + 1 = 25,570.
    const double seconds =
        static_cast<double>(ts.tv_sec + local.tm_gmtoff) + static_cast<double>(ts.tv_nsec) / 1e9;
    return kDateTimeUnixEpoch + seconds / 86400.0;
}

mode_t creationMode(const ItemMetadata& meta)
{
    return meta.unixMode() ? 0600 : 0666;
}

int applyToFile(int fd, const ItemMetadata& meta)
{
    if (const auto mode = meta.unixMode()) {
        // For files the sticky bit is stripped as well; only folders keep it.
        if (fchmod(fd, *mode & kRestorableBits & ~static_cast<mode_t>(S_ISVTX)) != 0) {
            return errno;
        }
    } else if (meta.attributes && (*meta.attributes & kAttributeReadOnly) != 0) {
        struct stat st
        {};

        // Read-only clears every write bit of the current mode, so 0644 becomes 0444.
        if (fstat(fd, &st) != 0 || fchmod(fd, st.st_mode & 0555) != 0) {
            return errno;
        }
    }
    return putTimes(fd, meta);
}

int applyToFolder(int fd, const ItemMetadata& meta)
{
    if (const auto mode = meta.unixMode(); mode && fchmod(fd, *mode & kRestorableBits) != 0) {
        return errno;
    }
    return putTimes(fd, meta);
}

int applyToLink(int folderFd, const std::string& name, const ItemMetadata& meta)
{
    if (!meta.modified) {
        return 0;
    }
    const auto times = modifiedOnly(meta);
    return utimensat(folderFd, name.c_str(), times.data(), AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

} // namespace quor::archive::extract
