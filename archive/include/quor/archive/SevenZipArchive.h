#pragma once

// The archive component: writes, tests and extracts 7z archives through the
// 7-Zip engine library (7z.so). Qt-free; strings are UTF-32 std::wstring.

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace quor::archive {

// Raised when the engine library or its entry cannot be loaded, or when the
// engine's interface layout is not the one this binding was written for.
class EngineLoadError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Raised when an output file cannot be created or stamped. Callers that show
// errors treat it as already reported through LastError.
class SilentAbort : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

enum class TCompressType : std::uint8_t
{
    LZMA,
    PPMD
};

enum class TCompressStrength : std::uint8_t
{
    SAVE,
    FAST,
    NORMAL,
    MAXIMUM,
    ULTRA
};

enum AddOptsEnum : std::uint8_t
{
    AddRecurseDirs,
    AddSolid,
    AddStoreOnlyFilename,
    AddIncludeDriveLetter,
    AddEncryptFilename
};

enum ExtractOptsEnum : std::uint8_t
{
    ExtractNoPath,
    ExtractOverwrite
};

// A set of enumeration members, member n in bit n.
template <typename Enum>
class OptionSet
{
public:
    constexpr OptionSet() = default;

    constexpr OptionSet(std::initializer_list<Enum> members)
    {
        for (Enum m : members) {
            include(m);
        }
    }

    constexpr bool contains(Enum m) const { return (m_bits >> static_cast<unsigned>(m)) & 1U; }

    constexpr void include(Enum m) { m_bits |= 1U << static_cast<unsigned>(m); }

    constexpr void exclude(Enum m) { m_bits &= ~(1U << static_cast<unsigned>(m)); }

    constexpr bool empty() const { return m_bits == 0; }

    constexpr std::uint32_t bits() const { return m_bits; }

    constexpr bool operator==(const OptionSet&) const = default;

private:
    std::uint32_t m_bits = 0;
};

using AddOpts = OptionSet<AddOptsEnum>;
using ExtractOpts = OptionSet<ExtractOptsEnum>;
using TWideStringArray = std::vector<std::wstring>;

// The file list: files to add, or items (index or stored path) to extract.
class TWideStringList_
{
public:
    TWideStringArray WStrings;

    std::uint32_t Count() const { return static_cast<std::uint32_t>(WStrings.size()); }

    void Clear() { WStrings.clear(); }

    void AddString(const std::wstring& s) { WStrings.push_back(s); }

    // Removes the first entry equal to s ignoring case; the last entry takes its slot.
    void RemoveString(const std::wstring& s);
};

// Error codes of ErrCode, 0 to 13; ErrorMessage() gives each its fixed text.
enum ErrorCode : std::int32_t
{
    ErrSuccess = 0,
    ErrFileNotFound = 1,
    ErrDataError = 2,
    ErrCrcError = 3,
    ErrUnsupportedMethod = 4,
    ErrIndexOutOfRange = 5,
    ErrUserCanceled = 6,
    ErrNotSfxArchive = 7,
    ErrSfxModuleNotFound = 8,
    ErrCouldNotCreateSfx = 9,
    ErrNoFilesToAdd = 10,
    ErrCouldNotCreateFile = 11,
    // Not in the original table: an item whose stored path or link target
    // would lead outside the extraction folder is refused.
    ErrUnsafePath = 12,
    // Not in the original table either: a file to add was cut or grown
    // between the scan and the end of its reading.
    ErrFileChanged = 13,
};

const char* ErrorMessage(std::int32_t code);

class TSevenZip;

using T7zPreProgressEvent = std::function<void(TSevenZip& sender, std::int64_t maxProgress)>;
using T7zProgressEvent = std::function<void(
    TSevenZip& sender, const std::wstring& filename, std::int64_t filePosArc, std::int64_t filePosFile)>;
using T7zAddFileEvent =
    std::function<void(TSevenZip& sender, const std::wstring& filename, std::int64_t filesize)>;
using T7zExtractfileEvent = T7zAddFileEvent;
using T7zSetNewNameEvent =
    std::function<void(TSevenZip& sender, std::uint32_t fileIndex, std::wstring& oldFileName)>;
using T7zExtractOverwrite =
    std::function<void(TSevenZip& sender, const std::wstring& fileName, bool& doOverwrite)>;
using TOpenVolume = std::function<void(std::wstring& arcFileName, bool removable, bool& cancel)>;
using T7zMessageEvent = std::function<void(
    TSevenZip& sender, std::int32_t errCode, const std::string& message, const std::wstring& filename)>;
using T7zListfileEvent = std::function<void(TSevenZip& sender,
                                            const std::wstring& filename,
                                            std::int64_t fileindex,
                                            std::int64_t fileSizeU,
                                            std::int64_t fileSizeP,
                                            std::int64_t fileattr,
                                            std::int64_t filecrc,
                                            const std::wstring& filemethod,
                                            double fileTime)>;
// Asks the user for a file (the "Select volume" / "Select last volume"
// questions). Returns false when the user gives up; name is in and out.
using TBrowseForFile = std::function<bool(const std::wstring& title, std::wstring& name)>;

class TSevenZip
{
public:
    // Loads the engine; throws EngineLoadError naming the library when it cannot.
    TSevenZip();
    ~TSevenZip();
    TSevenZip(const TSevenZip&) = delete;
    TSevenZip& operator=(const TSevenZip&) = delete;
    TSevenZip(TSevenZip&&) = delete;
    TSevenZip& operator=(TSevenZip&&) = delete;

    // Operations.
    std::int32_t Add();
    std::int32_t Extract(bool TestArchive = false);
    // Lists every item through OnListfile; returns the engine's result or -1.
    std::int32_t List();
    std::int32_t GetIndexByFilename(const std::wstring& FileToExtract);
    bool SFXCheck(const std::wstring& Fn);
    void Cancel();

    // Published properties.
    const std::wstring& AddRootDir() const;
    void SetAddRootDir(const std::wstring& v);
    bool SFXCreate() const;
    void SetSFXCreate(bool v);
    const std::wstring& SFXModule() const;
    void SetSFXModule(const std::wstring& v);
    AddOpts AddOptions() const;
    void SetAddOptions(AddOpts v);
    ExtractOpts ExtractOptions() const;
    void SetExtractOptions(ExtractOpts v);
    const std::wstring& ExtrBaseDir() const;
    void SetExtrBaseDir(const std::wstring& v);
    TCompressType LZMACompressType() const;
    void SetLZMACompressType(TCompressType v);
    TCompressStrength LZMACompressStrength() const;
    void SetLZMACompressStrength(TCompressStrength v);
    std::uint8_t LZMAStrength() const; // 0..27
    void SetLZMAStrength(std::uint8_t v);
    std::uint8_t LPPMDmem() const; // 1..31
    void SetLPPMDmem(std::uint8_t v);
    std::uint8_t LPPMDsize() const; // 2..32
    void SetLPPMDsize(std::uint8_t v);
    const std::wstring& SZFileName() const;
    void SetSZFileName(const std::wstring& v);
    std::int32_t NumberOfFiles() const;
    std::int64_t VolumeSize() const;
    void SetVolumeSize(std::int64_t v);
    const std::wstring& Password() const;
    void SetPassword(const std::wstring& v);
    // Engine threads ("mt"); 0 leaves the engine's own choice.
    std::uint32_t Threads() const;
    void SetThreads(std::uint32_t v);
    // Names (last path component, exact case) that Add never stores and
    // Extract never writes; empty after construction.
    const TWideStringArray& ExcludedNames() const;
    void SetExcludedNames(const TWideStringArray& v);

    // Public properties.
    std::intptr_t Handle() const;
    void SetHandle(std::intptr_t v);
    std::int32_t ErrCode() const;
    void SetErrCode(std::int32_t v);
    std::int32_t LastError() const;
    void SetLastError(std::int32_t v);
    bool IsSFX() const;
    void SetIsSFX(bool v);
    std::int64_t SFXOffset() const;
    void SetSFXOffset(std::int64_t v);
    const std::wstring& SevenZipComment() const;
    TWideStringList_& Files();
    const TWideStringArray& NamesOfVolumesWritten() const;
    // Whether the archive opened last asked for a password to read its
    // headers (its names are encrypted): tells a wrong or missing password
    // from a damaged archive when it cannot be opened.
    bool HeadersEncrypted() const;

    // Events; an event without a handler is skipped.
    T7zListfileEvent OnListfile;
    T7zAddFileEvent OnAddfile;
    T7zExtractfileEvent OnExtractfile;
    T7zProgressEvent OnProgress;
    T7zPreProgressEvent OnPreProgress;
    T7zMessageEvent OnMessage;
    T7zSetNewNameEvent OnSetAddName;
    T7zSetNewNameEvent OnSetExtractName;
    T7zExtractOverwrite OnExtractOverwrite;
    TOpenVolume OnOpenVolume;
    TBrowseForFile OnBrowseForFile;

    // Where the engine library was loaded from.
    const std::string& EnginePath() const;

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

// The engine library's search order: QUOR_SEVENZIP_LIBRARY when set, next to
// the executable, /usr/lib/p7zip/7z.so, then the bare name.
std::vector<std::string> EngineSearchPaths();

// Checks that the engine can be loaded; throws EngineLoadError otherwise.
void CheckEngine();

} // namespace quor::archive
