/*
 * Serves the engine's reads, seeks and size queries over one source file or an archive, with
 * arcPosition as one logical position across every entry of Files. A plain reader reads Files[0]
 * only. An archive reader becomes multi-volume when archiveSize finds numbered volumes beside the
 * first file, or when a read runs past the first file's end; readVolumes then maps the position
 * onto the right volume. Missing volumes are asked for through OnOpenVolume or OnBrowseForFile,
 * and m_lastError reaches the owner when the reader is destroyed.
 */
#include "streams/StreamReader.h"

#include <cerrno>
#include <numeric>

#include "streams/FileIo.h"
#include "streams/VolumeNames.h"
#include "text/PathPieces.h"
#include "text/UpperCase.h"

namespace quor::archive {

TMyStreamReader::TMyStreamReader(TSevenZip::Impl* owner, std::wstring sz, bool asArchive)
    : m_owner(owner)
    , arcName(std::move(sz))
    , m_archive(asArchive)
{
    // An SFX archive is read from FSFXOffset, so the engine never sees the stub; the volume
    // callback is copied for OpenVolume.
    if (m_owner) {
        if (m_archive && m_owner->FIsSFX) {
            arcPosition = m_owner->FSFXOffset;
        }
        FOnOpenVolume = m_owner->self.OnOpenVolume;
    }
    TFiles& first = Files.emplace_back();
    first.Name = arcName;
    first.Handle = openForReading(arcName);
    if (first.Handle.valid()) {
        first.Size = fileSize(first.Handle);
        first.SizeKnown = true;
    } else {
        // When the first file does not open, its Size stays 0 and errno is kept for the owner.
        m_lastError = errno;
    }
    // An archive's logical size is settled later, by archiveSize or takeVolumes.
    arcSize = m_archive ? 0 : first.Size;
}

TMyStreamReader::~TMyStreamReader()
{
    // The noexcept calls only return HRESULTs, so the error recorded during them is handed to the
    // owner here.
    if (m_lastError != 0 && m_owner) {
        m_owner->FLastError = m_lastError;
    }
}

abi::HRESULT
TMyStreamReader::Read(void* data, std::uint32_t size, std::uint32_t* processedSize) noexcept
{
    auto read = [&]() -> abi::HRESULT {
        // Example: a first file of 1000 bytes, arcPosition 900 and size 200 give 1100 > 1000, so a
        // single-file archive reader looks for more volumes before reading.
        const bool pastFirstFile = arcPosition + size > Files.front().Size;
        if (m_archive && !m_multivolume && Files.size() == 1 && opened() && pastFirstFile) {
            // The archive goes on beyond this file: it is a set of volumes.
            if (!OpenLastVolume() || !takeVolumes(static_cast<std::uint32_t>(Files.size()))) {
                // After OpenLastVolume, Files has grown to the last volume's number, so
                // takeVolumes(Files.size()) takes volumes 1 to that number; a failure in either
                // step reads nothing.
                return abi::S_FALSE;
            }
        }
        return m_multivolume ? readVolumes(data, size, processedSize)
                             : readSingle(data, size, processedSize);
    };
    if (!m_owner) {
        try {
            return read();
        } catch (const std::bad_alloc&) {
            return abi::E_OUTOFMEMORY;
        } catch (...) {
            return abi::E_FAIL;
        }
    }
    return m_owner->guarded(read);
}

abi::HRESULT
TMyStreamReader::readSingle(void* data, std::uint32_t size, std::uint32_t* processedSize)
{
    const TFiles& file = Files.front();
    std::int64_t count = 0;
    if (file.Handle.valid() && size > 0) {
        count = readAt(file.Handle, data, size, arcPosition);
        if (count < 0) {
            m_lastError = errno;
            if (!m_archive) {
                reportSourceFailure(m_lastError);
            }
            return hresultFromErrno(m_lastError);
        }
        // A source file that ends before or goes on past the size it had
        // when it was opened was cut or grown while we read it: what we
        // stored would be neither its old content nor its new one.
        const bool cut = count == 0 && arcPosition < file.Size;
        // Example: a Size of 1000, arcPosition 990 and 20 bytes read give 1010 > 1000, so the file
        // grew; a count of 0 at position 500 means it was cut.
        const bool grown = count > 0 && arcPosition + count > file.Size;
        if (!m_archive && (cut || grown)) {
            if (m_owner) {
                m_owner->reportError(ErrFileChanged, arcName);
            }
            return abi::E_FAIL;
        }
    }
    arcPosition += count;
    if (processedSize) {
        *processedSize = static_cast<std::uint32_t>(count);
    }
    return abi::S_OK;
}

abi::HRESULT
TMyStreamReader::readVolumes(void* data, std::uint32_t size, std::uint32_t* processedSize)
{
    std::size_t k = 0;
    std::int64_t start = 0;
    // Each volume's size is made known, opening it when needed, until the one that holds
    // arcPosition is reached. Example: sizes 100 and 100 with arcPosition 150 stop at k 1 with
    // start 100, so offset is 50. A position past every volume leaves k at Files.size(), and
    // nothing is read.
    for (; k < Files.size(); ++k) {
        if (!ensureSize(k)) {
            return abi::S_FALSE;
        }
        if (arcPosition < start + Files[k].Size) {
            break;
        }
        start += Files[k].Size;
    }
    auto* bytes = static_cast<char*>(data);
    std::uint32_t total = 0;
    std::int64_t offset = arcPosition - start;
    while (total < size && k < Files.size()) {
        if (total > 0) {
            // Keep one volume open at a time; a later read reopens it.
            Files[k - 1].Handle.close();
        }
        if (!Files[k].Handle.valid() && !OpenVolume(static_cast<std::uint32_t>(k + 1))) {
            return abi::S_FALSE;
        }
        const std::int64_t chunk = std::min<std::int64_t>(size - total, Files[k].Size - offset);
        const std::int64_t n =
            readAt(Files[k].Handle, bytes + total, static_cast<std::uint64_t>(chunk), offset);
        if (n < 0) {
            m_lastError = errno;
            // An error discards the bytes gathered so far: nothing counts as read and arcPosition
            // stays where it was.
            total = 0;
            break;
        }
        total += static_cast<std::uint32_t>(n);
        if (n < chunk) {
            break; // the volume is shorter than when it was measured
        }
        ++k;
        offset = 0;
    }
    arcPosition += total;
    if (processedSize) {
        *processedSize = total;
    }
    // m_lastError is not cleared here, so an error recorded earlier, including one from the
    // constructor, also makes this S_FALSE.
    return m_lastError != 0 ? abi::S_FALSE : abi::S_OK;
}

abi::HRESULT TMyStreamReader::Seek(std::int64_t offset,
                                   std::uint32_t seekOrigin,
                                   std::uint64_t* newPosition) noexcept
{
    auto seek = [&]() -> abi::HRESULT {
        std::int64_t end = 0;
        if (seekOrigin == abi::STREAM_SEEK_END) {
            const std::int64_t size = m_archive ? archiveSize() : arcSize;
            // Only a seek from the end needs the size. A size of 0 becomes -1, which seekTarget
            // refuses with S_FALSE, leaving the position unchanged.
            end = size > 0 ? size : -1;
        }
        const SeekOutcome outcome = seekTarget(arcPosition, offset, seekOrigin, end);
        arcPosition = outcome.position;
        if (newPosition) {
            *newPosition = static_cast<std::uint64_t>(arcPosition);
        }
        return outcome.result;
    };
    return m_owner ? m_owner->guarded(seek) : seek();
}

abi::HRESULT TMyStreamReader::GetSize(std::uint64_t* size) noexcept
{
    auto getSize = [&]() -> abi::HRESULT {
        const std::int64_t known = m_archive ? archiveSize() : arcSize;
        if (known <= 0 || size == nullptr) {
            return abi::S_FALSE;
        }
        *size = static_cast<std::uint64_t>(known);
        return abi::S_OK;
    };
    return m_owner ? m_owner->guarded(getSize) : getSize();
}

// The engine asks for the size before it reads anything, so volumes that lie
// beside the first one are taken here; only a gap or a missing last volume
// is left to the questions of OpenLastVolume.
std::int64_t TMyStreamReader::archiveSize()
{
    if (!m_sizeSearched && opened()) {
        // The flag is set before the search, so the search runs at most once. A failed takeVolumes
        // is therefore not retried, and this call returns 0.
        m_sizeSearched = true;
        const std::uint32_t last = lastVolumeNearby();
        if (last > 1 && !takeVolumes(last)) {
            return 0;
        }
    }
    if (!m_multivolume) {
        return Files.front().Size;
    }
    return arcSize;
}

std::uint32_t TMyStreamReader::lastVolumeNearby() const
{
    if (isSfx()) {
        std::uint32_t last = 1;
        // An SFX's volumes are named after its whole name, so numbers are probed one at a time
        // from 2 until one is missing.
        while (pathExists(volumeName(last + 1))) {
            ++last;
        }
        return last;
    }
    const std::wstring lastName = FindLastVolumeName(arcName);
    return lastName.empty() ? 1 : leadingVolumeNumber(lastName);
}

bool TMyStreamReader::takeVolumes(std::uint32_t last)
{
    // Every size from 1 to last becomes known. Volumes after the first are closed again, so only
    // Files[0] stays open; readVolumes reopens the others when it needs them.
    for (std::size_t k = 0; k < last; ++k) {
        if (!ensureSize(k)) {
            return false;
        }
        if (k > 0) {
            Files[k].Handle.close();
        }
    }
    m_multivolume = true;
    arcSize = std::accumulate(Files.begin(),
                              Files.end(),
                              std::int64_t{0},
                              [](std::int64_t sum, const TFiles& f) { return sum + f.Size; });
    return true;
}

bool TMyStreamReader::ensureSize(std::size_t entry)
{
    return (entry < Files.size() && Files[entry].SizeKnown) ||
           OpenVolume(static_cast<std::uint32_t>(entry + 1));
}

bool TMyStreamReader::OpenVolume(std::uint32_t index)
{
    if (index == 0) {
        return false;
    }
    if (index > Files.size()) {
        Files.resize(index);
    }
    TFiles& volume = Files[index - 1];
    if (volume.Handle.valid()) {
        return volume.Size > 0;
    }
    if (volume.Name.empty()) {
        volume.Name = volumeName(index);
    }
    // Retries until the file opens. Each failure asks OnOpenVolume when it is set, and
    // OnBrowseForFile otherwise. A cancel clears the name, so a later call builds the default name
    // again.
    while (!(volume.Handle = openForReading(volume.Name)).valid()) {
        if (FOnOpenVolume) {
            bool cancel = false;
            FOnOpenVolume(volume.Name, volume.OnRemovableDrive, cancel);
            if (cancel) {
                volume.Name.clear();
                return false;
            }
        } else if (!BrowseForFile(L"Select volume", volume.Name)) {
            volume.Name.clear();
            return false;
        }
    }
    // A failed size query counts as an empty volume, which is reported as missing even though its
    // handle stays open.
    volume.Size = std::max<std::int64_t>(fileSize(volume.Handle), 0);
    volume.SizeKnown = true;
    return volume.Size > 0;
}

bool TMyStreamReader::OpenLastVolume()
{
    std::wstring name = FindLastVolumeName(arcName);
    // A name that is no later volume of this archive is put to the user, who
    // may pick the last volume or give up.
    while (!isLaterVolume(name)) {
        // Without an owner or a browse callback, BrowseForFile returns false at once, so this
        // gives up instead of looping.
        if (!BrowseForFile(L"Select last volume", name)) {
            return false;
        }
    }
    return OpenVolume(leadingVolumeNumber(name));
}

bool TMyStreamReader::isLaterVolume(const std::wstring& name) const
{
    if (name.empty() || leadingVolumeNumber(name) <= 1) {
        return false;
    }
    const std::wstring first = namePart(Files.front().Name);
    // The name is compared without case to the first file's name part. The comparison is built
    // differently for an SFX, whose volumes keep the whole archive name as their stem (see
    // volumeName).
    if (isSfx()) {
        return equalIgnoringCase(baseOf(namePart(name)), first);
    }
    return equalIgnoringCase(changeExtension(namePart(name), extensionOf(first)), first);
}

bool TMyStreamReader::BrowseForFile(const std::wstring& title, std::wstring& name)
{
    if (!m_owner || !m_owner->self.OnBrowseForFile) {
        return false; // nobody to ask: give up instead of waiting
    }
    return m_owner->self.OnBrowseForFile(title, name);
}

std::wstring TMyStreamReader::volumeName(std::uint32_t index) const
{
    const std::wstring stem = isSfx() ? arcName : baseOf(arcName);
    return stem + L"." + volumeNumberText(index);
}

bool TMyStreamReader::isSfx() const
{
    return m_owner && m_owner->FIsSFX;
}

void TMyStreamReader::reportSourceFailure(int error)
{
    if (m_owner) {
        m_owner->FLastError = error;
        m_owner->reportError(ErrDataError, arcName);
    }
}

} // namespace quor::archive
