/*
 * Reads the 32-byte start header at a given offset of an archive file, without the engine, and
 * reports three things: whether the signature is there, how long the header says the archive is,
 * and how many bytes really lie from that offset on. bytesOnDisk counts those bytes, adding the
 * numbered volumes that follow a ".001" first volume, so a split archive is measured whole.
 * readLe64 decodes the header's two little-endian fields, the next header's offset and size.
 * Comparing announced with present tells a cut-short archive from one whose headers are damaged.
 */
#include "ArchiveStartHeader.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>

namespace fs = std::filesystem;

namespace quor::core {

namespace {

constexpr std::array<unsigned char, 6> kSignature{0x37, 0x7A, 0xBC, 0xAF, 0x27, 0x1C};
constexpr std::uint64_t kStartHeaderSize = 32;
constexpr std::size_t kNextHeaderOffsetAt = 12;
constexpr std::size_t kNextHeaderSizeAt = 20;

// Builds the value from eight bytes starting at 'at', least significant first. At offsets 12 and
// 20 the bytes read end at 19 and 27, inside the 32-byte array.
std::uint64_t readLe64(const std::array<unsigned char, kStartHeaderSize>& bytes, std::size_t at)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        value |= static_cast<std::uint64_t>(bytes[at + i]) << (8U * i);
    }
    return value;
}

// The file's size, plus those of the volumes after it when it is a first
// volume: "b.7z.001", "b.7z.002", ...
std::uint64_t bytesOnDisk(const fs::path& archivePath)
{
    std::error_code ec;
    std::uint64_t total = fs::file_size(archivePath, ec);
    if (ec) {
        return 0;
    }
    // Only a name ending in ".001" starts a volume series; any other file counts alone, and an
    // unreadable size counts as 0.
    if (archivePath.extension() != ".001") {
        return total;
    }
    // Cutting the three digits off "b.7z.001" leaves "b.7z.", so "%03u" with n = 2 makes
    // "b.7z.002".
    const std::string base = archivePath.string().substr(0, archivePath.string().size() - 3);
    for (unsigned n = 2;; ++n) {
        std::array<char, 16> number{};
        std::snprintf(number.data(), number.size(), "%03u", n);
        const std::uint64_t size = fs::file_size(base + number.data(), ec);
        // The first number that has no file ends the count, so volumes after a gap are not added.
        if (ec) {
            return total;
        }
        total += size;
    }
}

} // namespace

StartHeaderFacts readStartHeader(const fs::path& archivePath, std::uint64_t offset)
{
    StartHeaderFacts facts;
    const std::uint64_t onDisk = bytesOnDisk(archivePath);
    // An offset at or past the end gives 0 present bytes instead of wrapping below zero.
    facts.present = onDisk > offset ? onDisk - offset : 0;
    std::array<unsigned char, kStartHeaderSize> bytes{};
    std::ifstream in(archivePath, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): bytes from a stream
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A short or unopenable file fails the read the same way a wrong signature does: signed7z
    // stays false and announced stays 0, but present is already filled in.
    if (!in || !std::equal(kSignature.begin(), kSignature.end(), bytes.begin())) {
        return facts;
    }
    facts.signed7z = true;
    const std::uint64_t nextOffset = readLe64(bytes, kNextHeaderOffsetAt);
    const std::uint64_t nextSize = readLe64(bytes, kNextHeaderSizeAt);
    // Damaged fields may hold anything: a sum past 2^64 counts as endless.
    const std::uint64_t limit = UINT64_MAX - kStartHeaderSize;
    // Worked case: next offset 100 and next size 50 announce 32 + 100 + 50 = 182 bytes. The two
    // comparisons rule out a sum past UINT64_MAX before it is added.
    facts.announced = nextOffset > limit || nextSize > limit - nextOffset
                          ? UINT64_MAX
                          : kStartHeaderSize + nextOffset + nextSize;
    return facts;
}

} // namespace quor::core
