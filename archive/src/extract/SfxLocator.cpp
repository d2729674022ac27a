/*
 * Locates an embedded 7z archive by trying three places in order: a fixed window after the first
 * 64 KiB, the end of the last PE section, then, for ELF files only, the whole file in 1 MiB
 * chunks. A candidate offset counts only when its 32 bytes pass isArchiveStart, so a stray
 * signature is skipped and the search goes on.
 */
#include "extract/SfxLocator.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "extract/Crc32.h"
#include "streams/FileHandle.h"

namespace quor::archive::extract {

namespace {

constexpr std::array<std::uint8_t, 6> kSignature{0x37, 0x7A, 0xBC, 0xAF, 0x27, 0x1C};
constexpr std::size_t kStartHeaderSize = 32;
// Where a Windows stub's archive is looked for: the stub is at least this
// large, and its archive starts within the window that follows.
constexpr std::int64_t kWindowStart = 65536;
constexpr std::size_t kWindowSize = 81920;
constexpr std::size_t kScanChunk = 1U << 20U;

// Little-endian read of width bytes starting at at; every caller first checks that the buffer is
// long enough.
std::uint32_t readLe(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t width)
{
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < width; ++i) {
        v |= static_cast<std::uint32_t>(bytes[at + i]) << (8 * i);
    }
    return v;
}

class InputFile
{
public:
    explicit InputFile(const std::filesystem::path& path)
        : m_fd(open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {}

    bool ok() const { return m_fd.valid(); }

    // Up to size bytes at offset; fewer at the end of the file.
    std::vector<std::uint8_t> read(std::int64_t offset, std::size_t size) const
    {
        std::vector<std::uint8_t> buf(size);
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = pread(
                m_fd.get(), buf.data() + done, size - done, offset + static_cast<off_t>(done));
            // A return of 0 is end of file, and any error other than EINTR also ends the read, so
            // callers get a short buffer and treat it as no match.
            if (n <= 0) {
                if (n < 0 && errno == EINTR) {
                    continue;
                }
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        buf.resize(done);
        return buf;
    }

    bool archiveStartsAt(std::int64_t offset) const
    {
        return offset >= 0 && isArchiveStart(read(offset, kStartHeaderSize));
    }

    // The first signature starting in size bytes from offset that opens a sound start header.
    std::optional<std::int64_t> scan(std::int64_t offset, std::size_t size) const
    {
        // Reading signature size minus 1 extra bytes lets a signature that starts in the last
        // bytes of the range be seen whole; for example, a size of 1,048,576 reads 1,048,581
        // bytes.
        const std::vector<std::uint8_t> buf = read(offset, size + kSignature.size() - 1);
        const std::boyer_moore_horspool_searcher searcher(kSignature.begin(), kSignature.end());
        for (auto it = buf.begin();;) {
            it = std::search(it, buf.end(), searcher);
            if (it == buf.end()) {
                return std::nullopt;
            }
            const std::int64_t at = offset + (it - buf.begin());
            if (archiveStartsAt(at)) {
                return at;
            }
            // A signature that fails the header check is stepped past by one byte, so overlapping
            // later matches are still tried.
            ++it;
        }
    }

private:
    FileHandle m_fd;
};

// The end of the last section of a PE file, where a stub's payload follows.
std::optional<std::int64_t> peSectionsEnd(const InputFile& file)
{
    const auto dos = file.read(0, 64);
    if (dos.size() < 64 || dos[0] != 'M' || dos[1] != 'Z') {
        return std::nullopt;
    }
    const std::uint32_t pe = readLe(dos, 60, 4);
    const auto header = file.read(pe, 24);
    if (header.size() < 24 || std::memcmp(header.data(), "PE\0\0", 4) != 0) {
        return std::nullopt;
    }
    const std::uint32_t sections = readLe(header, 6, 2);
    const std::uint32_t optionalSize = readLe(header, 20, 2);
    // The section table follows the 24-byte file header and the optional header, at 40 bytes per
    // entry; a short read just leaves fewer entries.
    const auto table = file.read(std::int64_t{pe} + 24 + optionalSize, std::size_t{sections} * 40);
    std::int64_t end = 0;
    for (std::size_t s = 0; s + 40 <= table.size(); s += 40) {
        // An entry's raw data ends at its file offset (at 20) plus its size (at 16), and the
        // largest end is kept; with no sections the result is 0, where "MZ" can never pass the
        // header check.
        end = std::max<std::int64_t>(
            end, std::int64_t{readLe(table, s + 20, 4)} + readLe(table, s + 16, 4));
    }
    return end;
}

bool isElf(const InputFile& file)
{
    const auto magic = file.read(0, 4);
    return magic.size() == 4 && std::memcmp(magic.data(),
                                            "\x7F"
                                            "ELF",
                                            4) == 0;
}

std::optional<std::int64_t> scanWholeFile(const InputFile& file)
{
    for (std::int64_t offset = 0;; offset += kScanChunk) {
        if (auto found = file.scan(offset, kScanChunk)) {
            return found;
        }
        // Chunks step by kScanChunk while scan reads a few bytes past each one, so a signature
        // straddling two chunks is still found; an empty one-byte read after the chunk ends the
        // search.
        if (file.read(offset + static_cast<std::int64_t>(kScanChunk), 1).empty()) {
            return std::nullopt;
        }
    }
}

} // namespace

bool isArchiveStart(std::span<const std::uint8_t> data)
{
    if (data.size() < kStartHeaderSize ||
        !std::equal(kSignature.begin(), kSignature.end(), data.begin())) {
        return false;
    }
    const std::uint8_t majorVersion = data[6];
    // Byte 6 is the major version; the checksum over bytes 12 to 31 must equal the little-endian
    // value at 8.
    return majorVersion == 0 && crc32(data.subspan(12, 20)) == readLe(data, 8, 4);
}

std::optional<std::int64_t> findSfxArchive(const std::filesystem::path& path)
{
    const InputFile file(path);
    if (!file.ok()) {
        return std::nullopt;
    }
    // A size of 81,915 plus the 5 extra bytes that scan reads covers exactly 81,920 bytes from
    // 65,536, so any signature found lies wholly inside the window.
    if (auto found = file.scan(kWindowStart, kWindowSize - kSignature.size() + 1)) {
        return found;
    }
    if (const auto end = peSectionsEnd(file); end && file.archiveStartsAt(*end)) {
        return end;
    }
    if (isElf(file)) {
        return scanWholeFile(file);
    }
    return std::nullopt;
}

} // namespace quor::archive::extract
