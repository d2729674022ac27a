/*
 * Formats a byte count with a binary unit, giving exact counts below 1024 and one decimal place
 * above.
 */
#include "quor/core/ByteCount.h"

#include <array>
#include <cstdio>

namespace quor::core {

std::string formatBytes(std::uint64_t bytes)
{
    static constexpr std::array<const char*, 5> kUnits{"bytes", "KiB", "MiB", "GiB", "TiB"};
    if (bytes < 1024) {
        return std::to_string(bytes) + " bytes";
    }
    auto value = static_cast<double>(bytes);
    std::size_t unit = 0;
    // Divides by 1024 until the value falls below it or TiB is reached. For example, 1536 becomes
    // "1.5 KiB", and sizes past 1024 TiB stay in TiB.
    while (value >= 1024.0 && unit + 1 < kUnits.size()) {
        value /= 1024.0;
        ++unit;
    }
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%.1f %s", value, kUnits[unit]);
    return text.data();
}

} // namespace quor::core
