#pragma once

// The component's state behind TSevenZip, shared by its operations (Add,
// Extract), their callbacks and the stream objects. Private to the archive
// library.

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "abi/Archive.h"
#include "com/ComPtr.h"
#include "engine/Engine.h"
#include "quor/archive/SevenZipArchive.h"

namespace quor::archive {

struct TSevenZip::Impl
{
    explicit Impl(TSevenZip& owner);

    TSevenZip& self;

    std::int32_t FErrCode = 0;
    std::int32_t FLastError = 0;
    std::intptr_t FHandle = 0;
    std::wstring FExtrBaseDir;
    std::wstring FSevenZipFileName;
    std::wstring FComment;
    std::wstring FRootDir;
    TWideStringList_ Ffiles;
    AddOpts FAddOptions;
    ExtractOpts FExtractOptions;
    std::int32_t FNumberOfFiles = -1;
    bool FIsSFX = false;
    std::int64_t FSFXOffset = 0;
    bool FHeadersEncrypted = false;
    bool FSFXCreate = false;
    std::wstring FSFXModule = L"7z.sfx";
    TCompressType FCompresstype = TCompressType::LZMA;
    TCompressStrength FCompstrength = TCompressStrength::SAVE;
    std::uint8_t FLZMAStrength = 0;
    std::uint8_t FPPMDSize = 10;
    std::uint8_t FPPMDMem = 30;
    // Set from another thread when the window runs the work on a worker.
    std::atomic<bool> FMainCancel{false};
    std::int64_t FVolumeSize = 0;
    std::wstring FPassword;
    TWideStringArray FNamesOfVolumesWritten;
    std::uint32_t FThreads = 0;
    TWideStringArray FExcludedNames;

    std::shared_ptr<const Engine> engine;
    ComPtr<abi::IInArchive> inA;
    ComPtr<abi::IOutArchive> outA;

    // An exception thrown by an event handler (or anything else) inside a
    // call from the engine; kept until the engine returns, then rethrown.
    std::exception_ptr pendingException;

    // Stores the code and raises OnMessage with its fixed message.
    void reportError(std::int32_t code, const std::wstring& filename);

    bool cancelRequested() const { return FMainCancel.load(); }

    bool isExcludedName(const std::wstring& name) const;

    // Runs f for the engine: an exception is kept for rethrowNow() and the
    // engine is told to stop.
    template <typename F> abi::HRESULT guarded(F&& f) noexcept
    {
        try {
            return f();
        } catch (...) {
            if (!pendingException) {
                pendingException = std::current_exception();
            }
            return abi::E_ABORT;
        }
    }

    // Rethrows what guarded() kept, if anything.
    void rethrowPending();

    void firePreProgress(std::int64_t maxProgress);
    void
    fireProgress(const std::wstring& filename, std::int64_t filePosArc, std::int64_t filePosFile);
    void fireAddfile(const std::wstring& filename, std::int64_t filesize);
    void fireExtractfile(const std::wstring& filename, std::int64_t filesize);
    void fireSetAddName(std::uint32_t fileIndex, std::wstring& name);
    void fireSetExtractName(std::uint32_t fileIndex, std::wstring& name);
    void fireExtractOverwrite(const std::wstring& fileName, bool& doOverwrite);
};

} // namespace quor::archive
