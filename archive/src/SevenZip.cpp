/*
 * Implements the public property accessors of TSevenZip as thin reads and writes of the Impl state
 * that the operations in the other files use. Most setters store the value as given. Three
 * compression settings are range-checked and throw std::out_of_range, VolumeSize rejects
 * negatives, and SFXCreate turns on only when the module exists as a regular file. SFXCreate and
 * VolumeSize depend on each other: enabling SFX records the module size as FSFXOffset and may
 * enlarge the volume size, and a later VolumeSize is adjusted against that offset. The order of
 * these two calls therefore changes the stored values.
 */
#include <stdexcept>
#include <string>

#include <sys/stat.h>

#include "SevenZipImpl.h"
#include "quor/archive/WideString.h"

namespace quor::archive {

namespace {

// The size of the SFX module; 0 when it cannot be read or is no regular file.
std::int64_t sfxModuleSize(const std::wstring& module)
{
    struct stat st
    {};

    // The wide name is turned into bytes for stat. An empty name, a failed stat, a directory or a
    // device all yield 0, which SetSFXCreate treats as no usable module.
    if (module.empty() || ::stat(toBytes(module).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return 0;
    }
    return st.st_size;
}

std::uint8_t checkedRange(const char* property, std::uint8_t value, int low, int high)
{
    // The uint8_t is promoted to int for the comparison, and to_string prints it as a number
    // rather than a character.
    if (value < low || value > high) {
        throw std::out_of_range(std::string(property) + " must lie between " + std::to_string(low) +
                                " and " + std::to_string(high) + ", not " + std::to_string(value));
    }
    return value;
}

} // namespace

// Building Impl loads the engine and may throw EngineLoadError, so a TSevenZip that exists always
// holds both archive handlers.
TSevenZip::TSevenZip()
    : m_impl(std::make_unique<Impl>(*this))
{}

TSevenZip::~TSevenZip() = default;

void TSevenZip::Cancel()
{
    // Only raises the flag. The running operation polls it through cancelRequested, and a
    // CancelReset clears it when the run ends.
    m_impl->FMainCancel = true;
}

const std::wstring& TSevenZip::AddRootDir() const
{
    return m_impl->FRootDir;
}

void TSevenZip::SetAddRootDir(const std::wstring& v)
{
    m_impl->FRootDir = v;
}

bool TSevenZip::SFXCreate() const
{
    return m_impl->FSFXCreate;
}

void TSevenZip::SetSFXCreate(bool v)
{
    Impl& d = *m_impl;
    // Cleared first, so a request that fails (disabled, empty, missing or non-regular module)
    // leaves SFX creation off rather than in its earlier state.
    d.FSFXCreate = false;
    if (!v) {
        return;
    }
    const std::int64_t size = sfxModuleSize(d.FSFXModule);
    if (size == 0) {
        return;
    }
    // The first volume must hold the whole stub and the archive's start.
    if (d.FVolumeSize > 0 && d.FVolumeSize < size + 7) {
        // Example: a 200000-byte module with VolumeSize 100000 raises the size to 200007.
        // VolumeSize 0, or any size already large enough, is left as is.
        d.FVolumeSize = size + 7;
    }
    // The module size is kept as FSFXOffset, which SetVolumeSize then uses as its lower bound.
    d.FSFXOffset = size;
    d.FSFXCreate = true;
}

const std::wstring& TSevenZip::SFXModule() const
{
    return m_impl->FSFXModule;
}

void TSevenZip::SetSFXModule(const std::wstring& v)
{
    m_impl->FSFXModule = v;
}

AddOpts TSevenZip::AddOptions() const
{
    return m_impl->FAddOptions;
}

void TSevenZip::SetAddOptions(AddOpts v)
{
    m_impl->FAddOptions = v;
}

ExtractOpts TSevenZip::ExtractOptions() const
{
    return m_impl->FExtractOptions;
}

void TSevenZip::SetExtractOptions(ExtractOpts v)
{
    m_impl->FExtractOptions = v;
}

const std::wstring& TSevenZip::ExtrBaseDir() const
{
    return m_impl->FExtrBaseDir;
}

void TSevenZip::SetExtrBaseDir(const std::wstring& v)
{
    m_impl->FExtrBaseDir = v;
}

TCompressType TSevenZip::LZMACompressType() const
{
    return m_impl->FCompresstype;
}

void TSevenZip::SetLZMACompressType(TCompressType v)
{
    m_impl->FCompresstype = v;
}

TCompressStrength TSevenZip::LZMACompressStrength() const
{
    return m_impl->FCompstrength;
}

void TSevenZip::SetLZMACompressStrength(TCompressStrength v)
{
    m_impl->FCompstrength = v;
}

std::uint8_t TSevenZip::LZMAStrength() const
{
    return m_impl->FLZMAStrength;
}

void TSevenZip::SetLZMAStrength(std::uint8_t v)
{
    // Accepts 0 to 27 inclusive. Anything else throws before the store, so a failed set keeps the
    // previous value.
    m_impl->FLZMAStrength = checkedRange("LZMAStrength", v, 0, 27);
}

std::uint8_t TSevenZip::LPPMDmem() const
{
    return m_impl->FPPMDMem;
}

void TSevenZip::SetLPPMDmem(std::uint8_t v)
{
    // Accepts 1 to 31 inclusive. Out-of-range values throw and leave the old value.
    m_impl->FPPMDMem = checkedRange("LPPMDmem", v, 1, 31);
}

std::uint8_t TSevenZip::LPPMDsize() const
{
    return m_impl->FPPMDSize;
}

void TSevenZip::SetLPPMDsize(std::uint8_t v)
{
    // Accepts 2 to 32 inclusive. Out-of-range values throw and leave the old value.
    m_impl->FPPMDSize = checkedRange("LPPMDsize", v, 2, 32);
}

const std::wstring& TSevenZip::SZFileName() const
{
    return m_impl->FSevenZipFileName;
}

void TSevenZip::SetSZFileName(const std::wstring& v)
{
    m_impl->FSevenZipFileName = v;
}

std::int32_t TSevenZip::NumberOfFiles() const
{
    // Impl starts this at -1 and only List sets it, so it reads -1 until a listing has run.
    return m_impl->FNumberOfFiles;
}

std::int64_t TSevenZip::VolumeSize() const
{
    return m_impl->FVolumeSize;
}

void TSevenZip::SetVolumeSize(std::int64_t v)
{
    Impl& d = *m_impl;
    if (v < 0) {
        // A negative size throws and leaves the stored size unchanged.
        throw std::out_of_range("VolumeSize must not be negative, not " + std::to_string(v));
    }
    // With SFX on, a positive size below the module size is raised to the module size plus 7. For
    // example, offset 200000 with v 50000 stores 200007, while v 0 or v 300000 are stored
    // unchanged.
    d.FVolumeSize = (d.FSFXCreate && v > 0 && v < d.FSFXOffset) ? d.FSFXOffset + 7 : v;
}

const std::wstring& TSevenZip::Password() const
{
    return m_impl->FPassword;
}

void TSevenZip::SetPassword(const std::wstring& v)
{
    m_impl->FPassword = v;
}

std::uint32_t TSevenZip::Threads() const
{
    return m_impl->FThreads;
}

void TSevenZip::SetThreads(std::uint32_t v)
{
    m_impl->FThreads = v;
}

const TWideStringArray& TSevenZip::ExcludedNames() const
{
    return m_impl->FExcludedNames;
}

void TSevenZip::SetExcludedNames(const TWideStringArray& v)
{
    m_impl->FExcludedNames = v;
}

std::intptr_t TSevenZip::Handle() const
{
    return m_impl->FHandle;
}

void TSevenZip::SetHandle(std::intptr_t v)
{
    m_impl->FHandle = v;
}

std::int32_t TSevenZip::ErrCode() const
{
    return m_impl->FErrCode;
}

void TSevenZip::SetErrCode(std::int32_t v)
{
    m_impl->FErrCode = v;
}

std::int32_t TSevenZip::LastError() const
{
    // Holds the system error number recorded with a failure, such as one from scanning or writing.
    // ErrCode is separate: reportError sets it to the component's own code.
    return m_impl->FLastError;
}

void TSevenZip::SetLastError(std::int32_t v)
{
    m_impl->FLastError = v;
}

bool TSevenZip::IsSFX() const
{
    return m_impl->FIsSFX;
}

void TSevenZip::SetIsSFX(bool v)
{
    m_impl->FIsSFX = v;
}

std::int64_t TSevenZip::SFXOffset() const
{
    return m_impl->FSFXOffset;
}

void TSevenZip::SetSFXOffset(std::int64_t v)
{
    m_impl->FSFXOffset = v;
}

const std::wstring& TSevenZip::SevenZipComment() const
{
    return m_impl->FComment;
}

// Returns a mutable reference. Entries placed here choose what Add scans and which items Extract
// picks, by index or by path.
TWideStringList_& TSevenZip::Files()
{
    return m_impl->Ffiles;
}

const TWideStringArray& TSevenZip::NamesOfVolumesWritten() const
{
    return m_impl->FNamesOfVolumesWritten;
}

bool TSevenZip::HeadersEncrypted() const
{
    return m_impl->FHeadersEncrypted;
}

const std::string& TSevenZip::EnginePath() const
{
    // The path of the loaded engine library. Impl shares ownership of the engine, so the returned
    // reference stays valid while this object lives.
    return m_impl->engine->path();
}

} // namespace quor::archive
