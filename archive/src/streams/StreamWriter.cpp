/*
 * Implements the engine's output stream over Files, with arcPosition as the logical write position
 * and arcSize as the highest position reached. The constructor creates the first file through
 * AddVolume. With a volume size, writeSplit adds numbered volumes as writes reach them and spreads
 * each write across them. The first error is kept and fails every later write, and Close applies
 * the optional FileStamp and closes all files.
 */
#include "streams/StreamWriter.h"

#include <algorithm>
#include <array>
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include "quor/archive/SevenZipArchive.h"
#include "quor/archive/WideString.h"
#include "streams/FileIo.h"
#include "text/PathPieces.h"

namespace quor::archive {

namespace {

// A failed fstat counts as not a regular file.
bool isRegularFile(const FileHandle& file)
{
    struct stat st
    {};

    return ::fstat(file.get(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

TMyStreamWriter::TMyStreamWriter(std::int32_t* pLastError,
                                 std::wstring sz,
                                 std::uint64_t volumeSize,
                                 bool createSFX,
                                 mode_t createMode)
    : arcName(std::move(sz))
    , arcCreateSFX(createSFX)
    , arcVolumeSize(volumeSize)
    , m_createMode(createMode)
    , FPLastError(pLastError)
{
    if (!AddVolume()) {
        if (FPLastError) {
            *FPLastError = m_lastError;
        }
        throw SilentAbort("Could not create " + toBytes(arcName));
    }
}

TMyStreamWriter::~TMyStreamWriter()
{
    Close();
    if (FPLastError && m_lastError != 0) {
        *FPLastError = m_lastError;
    }
}

bool TMyStreamWriter::AddVolume()
{
    const auto n = static_cast<std::uint32_t>(Files.size());
    TFiles volume;
    // Only the first file of an SFX is the stub. It is opened without O_CREAT or O_TRUNC, and
    // arcPosition and arcSize start at its end, so the archive is appended behind it; later
    // volumes are created in the else branch.
    if (arcCreateSFX && n == 0) {
        // The stub is already there; the archive goes behind it.
        volume.Name = arcName;
        volume.Handle = FileHandle(::open(toBytes(arcName).c_str(), O_RDWR | O_CLOEXEC));
        if (volume.Handle.valid()) {
            arcPosition = std::max<std::int64_t>(fileSize(volume.Handle), 0);
            arcSize = arcPosition;
        }
    } else {
        // With a volume size, the n-th file is arcName plus a dot and its number, counting from 1;
        // without one, it is arcName itself. O_TRUNC empties an existing file.
        volume.Name = arcVolumeSize != 0 ? arcName + L"." + volumeNumberText(n + 1) : arcName;
        volume.Handle = FileHandle(::open(
            toBytes(volume.Name).c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, m_createMode));
        // An existing file keeps its old mode through O_CREAT: set ours.
        if (volume.Handle.valid() && isRegularFile(volume.Handle) &&
            ::fchmod(volume.Handle.get(), m_createMode) != 0) {
            // The volume is still kept, so Close closes its handle and Names lists it.
            m_lastError = errno;
            Files.push_back(std::move(volume));
            return false;
        }
    }
    if (!volume.Handle.valid()) {
        m_lastError = errno;
        return false;
    }
    Files.push_back(std::move(volume));
    return true;
}

abi::HRESULT
TMyStreamWriter::Write(const void* data, std::uint32_t size, std::uint32_t* processedSize) noexcept
{
    std::uint32_t count = 0;
    // Nothing is written for a size of 0 or after an earlier error. A write counts in full or not
    // at all, so count is either size or 0.
    if (size > 0 && m_lastError == 0) {
        const auto* bytes = static_cast<const char*>(data);
        const bool written = arcVolumeSize == 0
                                 ? writeAllAt(Files.front().Handle, bytes, size, arcPosition)
                                 : writeSplit(bytes, size);
        if (written) {
            count = size;
        } else if (m_lastError == 0) {
            m_lastError = errno;
        }
    }
    arcPosition += count;
    arcSize = std::max(arcSize, arcPosition);
    if (processedSize) {
        *processedSize = count;
    }
    // A failed write fails every later one: the archive is broken anyway.
    return m_lastError != 0 ? hresultFromErrno(m_lastError) : abi::S_OK;
}

bool TMyStreamWriter::writeSplit(const char* data, std::uint32_t size)
{
    const auto position = static_cast<std::uint64_t>(arcPosition);
    // Example: a volume size of 100, position 250 and size 100 give 349/100+1 = 4 volumes. The
    // loop then writes 50 bytes at offset 50 of Files[2] and 50 bytes at offset 0 of Files[3].
    // Write never passes a size of 0, so size - 1 cannot wrap.
    const std::uint64_t lastVolume = (position + size - 1) / arcVolumeSize + 1;
    while (Files.size() < lastVolume) {
        if (!AddVolume()) {
            return false;
        }
    }
    std::uint64_t volume = position / arcVolumeSize;
    std::uint64_t offset = position % arcVolumeSize;
    std::uint32_t total = 0;
    while (total < size) {
        const std::uint64_t chunk = std::min<std::uint64_t>(size - total, arcVolumeSize - offset);
        if (!writeAllAt(
                Files[volume].Handle, data + total, chunk, static_cast<std::int64_t>(offset))) {
            return false;
        }
        total += static_cast<std::uint32_t>(chunk);
        ++volume;
        offset = 0;
    }
    return true;
}

abi::HRESULT TMyStreamWriter::Seek(std::int64_t offset,
                                   std::uint32_t seekOrigin,
                                   std::uint64_t* newPosition) noexcept
{
    // A seek past arcSize grows arcSize to the target, so a later seek from the end counts the
    // gap. An arcSize of 0 is a known end here.
    const SeekOutcome outcome = seekTarget(arcPosition, offset, seekOrigin, arcSize);
    arcPosition = outcome.position;
    arcSize = std::max(arcSize, arcPosition);
    if (newPosition) {
        *newPosition = static_cast<std::uint64_t>(arcPosition);
    }
    return outcome.result;
}

abi::HRESULT TMyStreamWriter::SetSize(std::uint64_t /*newSize*/) noexcept
{
    // Truncation is not done; S_FALSE is returned for any size.
    return abi::S_FALSE;
}

bool TMyStreamWriter::Close()
{
    if (m_closed) {
        return m_lastError == 0;
    }
    m_closed = true;
    // The stamp applies to the first file only, after all data is written: mode first, then the
    // modification time, with the access time left untouched through UTIME_OMIT.
    if (m_finalStamp && !Files.empty() && Files.front().Handle.valid()) {
        const int fd = Files.front().Handle.get();
        const std::array<timespec, 2> times{timespec{0, UTIME_OMIT}, m_finalStamp->mtime};
        if (::fchmod(fd, m_finalStamp->mode) != 0 || ::futimens(fd, times.data()) != 0) {
            m_lastError = m_lastError != 0 ? m_lastError : errno;
        }
    }
    for (TFiles& file : Files) {
        // Every file is closed even after an error; only the first error is kept.
        if (const int error = file.Handle.close(); error != 0 && m_lastError == 0) {
            m_lastError = error;
        }
    }
    return m_lastError == 0;
}

std::vector<std::wstring> TMyStreamWriter::Names() const
{
    std::vector<std::wstring> names;
    names.reserve(Files.size());
    for (const TFiles& file : Files) {
        names.push_back(file.Name);
    }
    return names;
}

} // namespace quor::archive
