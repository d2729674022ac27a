#pragma once

// TMyStreamReader: the engine's input stream over one source file, or over
// an archive that may sit behind an SFX stub or span numbered volumes, which
// it finds and opens as the engine reads on.

#include <cstdint>
#include <string>
#include <vector>

#include "SevenZipImpl.h"
#include "abi/Streams.h"
#include "com/InterfacedObject.h"
#include "streams/FileHandle.h"

namespace quor::archive {

// One file of a stream: a volume, or the single file.
struct TFiles
{
    std::wstring Name;     // empty until it is built
    FileHandle Handle;     // not valid while the file is not open
    std::int64_t Size = 0; // taken when first opened; kept while closed
    bool SizeKnown = false;
    bool OnRemovableDrive = false;
};

class TMyStreamReader final : public TInterfacedObject<abi::IInStream, abi::IStreamGetSize>
{
public:
    // owner may be null. An archive reader of an owner whose IsSFX is set
    // starts at its SFXOffset, so the engine skips the stub.
    TMyStreamReader(TSevenZip::Impl* owner, std::wstring sz, bool asArchive);

    abi::HRESULT
    Read(void* data, std::uint32_t size, std::uint32_t* processedSize) noexcept override;
    abi::HRESULT Seek(std::int64_t offset,
                      std::uint32_t seekOrigin,
                      std::uint64_t* newPosition) noexcept override;
    abi::HRESULT GetSize(std::uint64_t* size) noexcept override;

    // Opens volume index (from 1), asking OnOpenVolume or OnBrowseForFile
    // when it is missing; false when it stays missing or is empty.
    bool OpenVolume(std::uint32_t index);
    // Finds the last volume (asking "Select last volume" when it cannot be
    // found) and opens it.
    bool OpenLastVolume();
    bool BrowseForFile(const std::wstring& title, std::wstring& name);

    bool opened() const { return Files.front().Handle.valid(); }

    std::int32_t MyLastError() const { return m_lastError; }

    // The size of a source file when it was opened.
    std::int64_t sourceSize() const { return Files.front().Size; }

    bool multivolume() const { return m_multivolume; }

    std::size_t volumeCount() const { return Files.size(); }

private:
    ~TMyStreamReader() override;

    abi::HRESULT readSingle(void* data, std::uint32_t size, std::uint32_t* processedSize);
    abi::HRESULT readVolumes(void* data, std::uint32_t size, std::uint32_t* processedSize);
    // Makes the volumes 1..last known and the reader multi-volume.
    bool takeVolumes(std::uint32_t last);
    bool ensureSize(std::size_t entry);
    // The logical size of an archive, found without asking anybody.
    std::int64_t archiveSize();
    std::uint32_t lastVolumeNearby() const;
    std::wstring volumeName(std::uint32_t index) const;
    bool isLaterVolume(const std::wstring& name) const;
    bool isSfx() const;
    void reportSourceFailure(int error);

    TSevenZip::Impl* m_owner;
    std::wstring arcName;
    std::int64_t arcPosition = 0;
    std::int64_t arcSize = 0;
    std::vector<TFiles> Files;
    TOpenVolume FOnOpenVolume;
    bool m_archive;
    bool m_multivolume = false;
    bool m_sizeSearched = false;
    std::int32_t m_lastError = 0;
};

} // namespace quor::archive
