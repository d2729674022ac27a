#pragma once

// What the first 32 bytes of a 7z archive, its start header, say about the
// archive's length. Read without the engine, they tell a file that is no 7z
// archive, or one that was cut short, from one whose headers are damaged.

#include <cstdint>
#include <filesystem>

namespace quor::core {

struct StartHeaderFacts
{
    bool signed7z = false;       // the 7z signature stands at the offset
    std::uint64_t announced = 0; // the archive's length the header announces
    std::uint64_t present = 0;   // the bytes there are from the offset on
};

// offset: where the archive starts (after a self-extractor's stub). A first
// volume ("b.7z.001") counts the volumes that follow it without a gap.
StartHeaderFacts readStartHeader(const std::filesystem::path& archivePath, std::uint64_t offset);

} // namespace quor::core
