/*
 * Converts an lstat result into a scan item: its size, its modification time in engine form, and
 * Windows-style attributes with the Unix mode on top.
 */
#include "add/ScanItem.h"

namespace quor::archive {

namespace {

constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;
constexpr std::int64_t kTicksPerSecond = 10000000;

} // namespace

abi::FILETIME toFileTime(const timespec& t)
{
    // For tv_sec 0 this gives 11644473600 × 10^7 = 116444736000000000 ticks, split into low
    // 0xD53E8000 and high 0x019DB1DE; parts below 100 ns are dropped.
    const auto ticks = static_cast<std::uint64_t>(
        (t.tv_sec + kSecondsFrom1601To1970) * kTicksPerSecond + t.tv_nsec / 100);
    return {static_cast<std::uint32_t>(ticks & 0xFFFFFFFFU),
            static_cast<std::uint32_t>(ticks >> 32U)};
}

std::uint32_t attributesOf(mode_t mode)
{
    // For mode 0100644: 0x81A4 << 16 | 0x8000 | 0x20 = 0x81A48020. Read-only is added only when
    // nobody has a write bit.
    std::uint32_t attributes = (static_cast<std::uint32_t>(mode) << 16U) | kAttrUnixExtension;
    attributes |= S_ISDIR(mode) ? kAttrDirectory : kAttrArchive;
    if ((mode & 0222U) == 0) {
        attributes |= kAttrReadOnly;
    }
    return attributes;
}

ScanItem makeScanItem(std::wstring path, const struct stat& st)
{
    ScanItem item;
    item.path = std::move(path);
    // A folder has no data; a link's data is its target, whose length lstat gives.
    item.size = S_ISDIR(st.st_mode) ? 0 : st.st_size;
    item.mtime = toFileTime(st.st_mtim);
    item.attributes = attributesOf(st.st_mode);
    return item;
}

} // namespace quor::archive
