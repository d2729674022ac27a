#pragma once

// The CRC-32 (IEEE 802.3, reflected) that 7z start headers carry.

#include <cstdint>
#include <span>

namespace quor::archive::extract {

std::uint32_t crc32(std::span<const std::uint8_t> data);

} // namespace quor::archive::extract
