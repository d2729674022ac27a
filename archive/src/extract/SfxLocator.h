#pragma once

// Finds the 7z archive inside a self-extracting executable: a Windows (PE)
// stub, where the archive follows within a fixed window or at the end of the
// last section, or the packaged Linux (ELF) stub, which is larger than that
// window, so the whole file is searched.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

namespace quor::archive::extract {

// The file offset of the archive, or nothing when the file holds none or
// cannot be read. Only a signature followed by a sound start header counts,
// so the signature's bytes inside the stub's code are not mistaken for it.
std::optional<std::int64_t> findSfxArchive(const std::filesystem::path& file);

// Whether the bytes at the front of data are a 7z signature and start header
// whose checksum holds (32 bytes are needed).
bool isArchiveStart(std::span<const std::uint8_t> data);

} // namespace quor::archive::extract
