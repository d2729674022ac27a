#pragma once

// TMyArchiveExtractCallback: names the target of each item the engine
// extracts, creates folders, files and links below the extraction folder
// (never outside it, never through a link), asks whether to overwrite, and
// turns the engine's progress and results into the component's events,
// ErrCode and LastError.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "SevenZipImpl.h"
#include "abi/Archive.h"
#include "com/InterfacedObject.h"
#include "extract/ArchiveItems.h"
#include "extract/ExtractStreams.h"
#include "extract/ItemMetadata.h"
#include "extract/TargetTree.h"

namespace quor::archive {

// How a run ended, beyond the engine's own result.
struct ExtractOutcome
{
    bool itemFailed = false;       // an error was reported for some item
    bool cancelled = false;        // Cancel stopped the run
    bool stoppedAfterList = false; // the listed files were done; the engine was told to stop
    bool passwordAsked = false;
};

class TMyArchiveExtractCallback final
    : public TInterfacedObject<abi::IArchiveExtractCallback, abi::ICryptoGetTextPassword>
{
public:
    // filesListed: the number of entries of Files, 0 when every item is extracted.
    TMyArchiveExtractCallback(TSevenZip::Impl& owner,
                              extract::ArchiveItems items,
                              std::int64_t filesListed);

    abi::HRESULT SetTotal(std::uint64_t total) noexcept override;
    abi::HRESULT SetCompleted(const std::uint64_t* completeValue) noexcept override;
    abi::HRESULT GetStream(std::uint32_t index,
                           abi::ISequentialOutStream** outStream,
                           std::int32_t askExtractMode) noexcept override;
    abi::HRESULT PrepareOperation(std::int32_t askExtractMode) noexcept override;
    abi::HRESULT SetOperationResult(std::int32_t resultEOperationResult) noexcept override;
    abi::HRESULT CryptoGetTextPassword(abi::BSTR* password) noexcept override;

    // After the engine returns: closes what the engine left open and dates
    // the folders, now that their contents are written.
    void finish();

    const ExtractOutcome& outcome() const { return m_outcome; }

private:
    ~TMyArchiveExtractCallback() override = default;

    // Where a target path lies: below the extraction folder (components, the
    // last one the item's own name), or at a path the caller chose.
    struct Target
    {
        bool inTree = false;
        extract::ByteComponents components;
        std::filesystem::path outside;
        std::wstring path; // as named to the user

        std::string name() const
        {
            return inTree ? components.back() : outside.filename().string();
        }
    };

    // The item being written until the engine gives its result.
    struct PendingItem
    {
        ComPtr<extract::FileOutStream> file;
        ComPtr<extract::LinkTargetStream> link;
        FileHandle folder;     // of a link
        std::string name;      // of a link
        std::size_t depth = 0; // folders between the extraction folder and a link
        bool replace = false;
        extract::ItemMetadata meta;
        std::wstring target;
    };

    struct DatedFolder
    {
        Target where;
        extract::ItemMetadata meta;
    };

    abi::HRESULT startItem(std::uint32_t index,
                           const extract::ItemInfo& item,
                           abi::ISequentialOutStream** outStream);
    abi::HRESULT startFile(const Target& where,
                           const extract::ItemInfo& item,
                           bool replace,
                           abi::ISequentialOutStream** outStream);
    abi::HRESULT startLink(const Target& where,
                           const extract::ItemInfo& item,
                           bool replace,
                           abi::ISequentialOutStream** outStream);
    void makeFolder(const Target& where, const extract::ItemMetadata& meta);
    void finishPending(bool intact);
    void finishLink(PendingItem& pending);
    void dateFolders();

    Target locate(const std::wstring& path) const;
    extract::Placed openFolder(const Target& where, bool create);
    extract::Placed openParent(const Target& where);
    extract::TargetTree& tree();

    void fail(std::int32_t code, const std::wstring& filename);
    // Reports why a folder could not be opened: a link in the way, or the system.
    void refuse(const extract::Placed& placed, const std::wstring& filename);
    void reportOperationResult(std::int32_t result);
    void cancel();

    TSevenZip::Impl& FSevenzip;
    extract::ArchiveItems m_items;
    std::wstring FExtractDirectory;
    std::wstring FProgressFile;
    std::int64_t FProgressFilePos = 0;
    std::int64_t FProgressFileSize = 0;
    std::int64_t FLastPos = 0;
    std::int64_t FFilestoextract;
    bool FLastFileToExt = false;
    bool FAllFilesExt = false;
    std::wstring FPassword;

    const std::int64_t m_filesListed;
    std::optional<extract::TargetTree> m_tree; // made on first use: a test writes nothing
    std::optional<PendingItem> m_pending;
    std::vector<DatedFolder> m_folders;
    ExtractOutcome m_outcome;
};

} // namespace quor::archive
