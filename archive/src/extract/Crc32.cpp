/*
 * Computes the reflected CRC-32 using a 256-entry table built at compile time, one lookup per
 * byte.
 */
#include "extract/Crc32.h"

#include <array>

namespace quor::archive::extract {

namespace {

constexpr std::array<std::uint32_t, 256> makeTable()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < table.size(); ++i) {
        std::uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit) {
            c = (c & 1U) != 0 ? 0xEDB88320U ^ (c >> 1U) : c >> 1U;
        }
        table[i] = c;
    }
    return table;
}

constexpr auto kTable = makeTable();

} // namespace

std::uint32_t crc32(std::span<const std::uint8_t> data)
{
    // Starts from all ones and inverts at the end; with no data they cancel, so an empty span
    // gives 0.
    std::uint32_t c = 0xFFFFFFFFU;
    for (const std::uint8_t byte : data) {
        c = kTable[(c ^ byte) & 0xFFU] ^ (c >> 8U);
    }
    return c ^ 0xFFFFFFFFU;
}

} // namespace quor::archive::extract
