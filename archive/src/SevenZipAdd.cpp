#include <ctime>

#include "SevenZipImpl.h"
#include "add/CompressionProperties.h"
#include "add/FileScan.h"
#include "add/SfxCopy.h"
#include "add/UpdateCallback.h"
#include "streams/FileIo.h"
#include "streams/StreamWriter.h"
#include "text/PathPieces.h"
#include "text/UpperCase.h"

namespace quor::archive {

namespace {

// Clears the cancel request however Add ends.
class CancelReset
{
public:
    explicit CancelReset(std::atomic<bool>& flag)
        : m_flag(flag)
    {
        m_flag = false;
    }

    ~CancelReset() { m_flag = false; }

    CancelReset(const CancelReset&) = delete;
    CancelReset& operator=(const CancelReset&) = delete;
    CancelReset(CancelReset&&) = delete;
    CancelReset& operator=(CancelReset&&) = delete;

private:
    std::atomic<bool>& m_flag;
};

std::wstring callbackRootDir(const std::wstring& upperRoot)
{
    if (upperRoot.empty() || upperRoot.back() == L'/') {
        return upperRoot;
    }
    return upperRoot + L"/";
}

void sendCompressionProperties(TSevenZip::Impl& d)
{
    const auto setProperties = d.outA.query<abi::ISetProperties>();
    if (!setProperties) {
        return; // the engine keeps its own settings
    }
    const CompressionProperties properties(
        *d.engine,
        CompressionSettings{d.FCompresstype,
                            d.FCompstrength,
                            d.FLZMAStrength,
                            d.FPPMDSize,
                            d.FPPMDMem,
                            d.FAddOptions.contains(AddSolid),
                            !d.FPassword.empty() && d.FAddOptions.contains(AddEncryptFilename),
                            d.FThreads});
    setProperties->SetProperties(properties.names().data(),
                                 properties.values().data(),
                                 static_cast<std::uint32_t>(properties.values().size()));
}

// Makes the SFX file (the module copied to SZFileName with ".exe"); false
// after reporting error 9.
bool prepareSfxOutput(TSevenZip::Impl& d)
{
    d.FSevenZipFileName = changeExtension(d.FSevenZipFileName, L".exe");
    if (const int error = copySfxModule(d.FSFXModule, d.FSevenZipFileName); error != 0) {
        d.FLastError = error;
        d.reportError(ErrCouldNotCreateSfx, d.FSevenZipFileName);
        return false;
    }
    return true;
}

} // namespace

std::int32_t TSevenZip::Add()
{
    Impl& d = *m_impl;
    const CancelReset cancelReset(d.FMainCancel);

    d.FRootDir = upperCase(d.FRootDir);
    const ScanResult scan = scanEntries(
        d.Ffiles.WStrings, ScanSettings{d.FRootDir, d.FAddOptions, &d.FExcludedNames, [&d] {
                                            return d.cancelRequested();
                                        }});
    d.firePreProgress(scan.totalSize);

    // A folder that cannot be read would be missing from the archive: stop
    // before the output is created and name each one.
    if (!scan.failures.empty()) {
        for (const auto& failure : scan.failures) {
            d.FLastError = failure.error;
            d.reportError(ErrDataError, failure.path);
        }
        return -1;
    }

    // Nothing to add: stop before the output is created, so that an archive
    // of that name is not replaced by an empty file.
    if (scan.items.empty()) {
        d.reportError(ErrNoFilesToAdd, L"");
        return -1;
    }

    const bool sfx = d.FSFXCreate && pathExists(d.FSFXModule);
    if (sfx && !prepareSfxOutput(d)) {
        d.FNamesOfVolumesWritten.clear();
        return -1;
    }
    auto writer = makeObject<TMyStreamWriter>(
        &d.FLastError, d.FSevenZipFileName, static_cast<std::uint64_t>(d.FVolumeSize), sfx);
    sendCompressionProperties(d);

    auto callback =
        makeObject<TMyArchiveUpdateCallback>(d, scan.items, callbackRootDir(d.FRootDir));
    d.pendingException = nullptr;
    const abi::HRESULT result = d.outA->UpdateItems(
        writer.get(), static_cast<std::uint32_t>(scan.items.size()), callback.get());

    d.FNamesOfVolumesWritten = writer->Names();
    const bool closed = writer->Close();
    writer.reset();
    d.rethrowPending();
    // A failure to finish the file (e.g. the disk filled at the end) is a
    // failure of the archive even when the engine was content.
    if (result == abi::S_OK && !closed) {
        return hresultFromErrno(d.FLastError);
    }
    return result;
}

} // namespace quor::archive
