#pragma once

// TMyStreamWriter: the engine's output stream. Writes one file, or volumes
// of a fixed size named name.001, name.002, ..., optionally behind an SFX
// stub; or one extracted file, which gets its exact time and mode at the end.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "abi/Streams.h"
#include "com/InterfacedObject.h"
#include "streams/StreamReader.h"

namespace quor::archive {

// The time and mode an extracted file gets once all its data is written.
struct FileStamp
{
    timespec mtime{};
    mode_t mode = 0;
};

class TMyStreamWriter final : public TInterfacedObject<abi::IOutStream>
{
public:
    // Creates (or, with createSFX, opens the existing stub) the first file at
    // once; throws SilentAbort with the system error in *pLastError when it
    // cannot. New files get createMode whatever the umask lets through
    // (backups hold secrets: 0600 by default).
    TMyStreamWriter(std::int32_t* pLastError,
                    std::wstring sz,
                    std::uint64_t volumeSize,
                    bool createSFX,
                    mode_t createMode = 0600);

    abi::HRESULT
    Write(const void* data, std::uint32_t size, std::uint32_t* processedSize) noexcept override;
    abi::HRESULT Seek(std::int64_t offset,
                      std::uint32_t seekOrigin,
                      std::uint64_t* newPosition) noexcept override;
    abi::HRESULT SetSize(std::uint64_t newSize) noexcept override;

    // Stamps the (single) file with this time and mode when it is closed.
    void SetFinalStamp(const FileStamp& stamp) { m_finalStamp = stamp; }

    // Applies the stamp and closes every file; false when anything failed
    // (MyLastError tells why). Safe to call more than once.
    bool Close();

    std::int32_t MyLastError() const { return m_lastError; }

    // The files created, in the order they were created.
    std::vector<std::wstring> Names() const;

private:
    ~TMyStreamWriter() override;

    bool AddVolume();
    bool writeSplit(const char* data, std::uint32_t size);

    std::wstring arcName;
    bool arcCreateSFX;
    std::uint64_t arcVolumeSize;
    mode_t m_createMode;
    std::int64_t arcPosition = 0;
    std::int64_t arcSize = 0;
    std::int32_t* FPLastError;
    std::int32_t m_lastError = 0;
    std::vector<TFiles> Files;
    std::optional<FileStamp> m_finalStamp;
    bool m_closed = false;
};

} // namespace quor::archive
