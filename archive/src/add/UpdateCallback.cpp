/*
 * Serves the engine during one Add. Every item of the scan table is reported as new, its
 * properties are answered from the table, and GetStream opens its content: the file itself, or the
 * link target as an in-memory stream. GetStream also resets the per-file progress state that the
 * following SetCompleted calls advance into add-file, progress and cancel handling. Each entry
 * point runs through the owner's guarded call. The password is copied at construction, and the
 * item table is held by reference, so the table must outlive the callback.
 */
#include "add/UpdateCallback.h"

#include <cerrno>

#include <unistd.h>

#include "add/StoredName.h"
#include "quor/archive/WideString.h"
#include "streams/FileIo.h"
#include "streams/MemoryInStream.h"
#include "streams/StreamReader.h"

namespace quor::archive {

namespace {

void setBool(abi::PROPVARIANT& value, bool b)
{
    value.vt = abi::VT_BOOL;
    value.boolVal = b ? abi::VARIANT_TRUE : abi::VARIANT_FALSE;
}

void setFileTime(abi::PROPVARIANT& value, abi::FILETIME t)
{
    value.vt = abi::VT_FILETIME;
    value.filetime = t;
}

// The target of a link, read the way the 7z command line stores it.
bool readLinkTarget(const std::wstring& path, std::string& target)
{
    // Reads at most 4096 bytes. readlink writes no terminating null, so the string is cut to the
    // returned length.
    target.resize(4096);
    const ssize_t n = ::readlink(toBytes(path).c_str(), target.data(), target.size());
    if (n < 0) {
        return false;
    }
    target.resize(static_cast<std::size_t>(n));
    return true;
}

} // namespace

TMyArchiveUpdateCallback::TMyArchiveUpdateCallback(TSevenZip::Impl& owner,
                                                   const ItemTable& items,
                                                   std::wstring rootDir)
    : FSevenZip(owner)
    , m_items(items)
    , RootDir(std::move(rootDir))
    , FPassword(owner.FPassword)
{}

abi::HRESULT TMyArchiveUpdateCallback::SetTotal(std::uint64_t /*total*/) noexcept
{
    return abi::S_OK;
}

abi::HRESULT TMyArchiveUpdateCallback::SetCompleted(const std::uint64_t* completeValue) noexcept
{
    return FSevenZip.guarded([&] {
        // A null value repeats the last position, so the step below is zero; completed is the
        // engine's running total for the whole archive.
        const auto completed = completeValue ? static_cast<std::int64_t>(*completeValue) : FLastPos;
        // GetStream sets this to zero, so the add-file event fires on the current file's first
        // progress call.
        if (FProgressFilePos == 0) {
            FSevenZip.fireAddfile(FProgressFile, FprogressFileSize);
        }
        // Example: FLastPos 1000 and completed 1500 give the file 500 more bytes, and 1500 is kept
        // for the next step.
        FProgressFilePos += completed - FLastPos;
        FLastPos = completed;
        FSevenZip.fireProgress(FProgressFile, completed, FProgressFilePos);
        if (FSevenZip.cancelRequested()) {
            FSevenZip.reportError(ErrUserCanceled, FProgressFile);
            // E_ABORT rather than S_FALSE: every stage of the engine treats
            // it as a stop, and the result says what happened.
            return abi::E_ABORT;
        }
        return abi::S_OK;
    });
}

abi::HRESULT TMyArchiveUpdateCallback::GetUpdateItemInfo(std::uint32_t /*index*/,
                                                         std::int32_t* newData,
                                                         std::int32_t* newProps,
                                                         std::uint32_t* indexInArchive) noexcept
{
    // Every item is new data with new properties, and the old-archive index gets all bits set,
    // meaning none.
    if (newData) {
        *newData = 1;
    }
    if (newProps) {
        *newProps = 1;
    }
    if (indexInArchive) {
        *indexInArchive = 0xFFFFFFFFU;
    }
    return abi::S_OK;
}

abi::HRESULT TMyArchiveUpdateCallback::GetProperty(std::uint32_t index,
                                                   abi::PROPID propID,
                                                   abi::PROPVARIANT* value) noexcept
{
    return FSevenZip.guarded([&] {
        // An out-of-range index or a null value is refused before the table is read.
        if (index >= m_items.size() || value == nullptr) {
            return abi::E_INVALIDARG;
        }
        const ScanItem& item = m_items[index];
        switch (propID) {
        case abi::kpidPath: {
            // The name is formed afresh on every request. The rename event sees it after the root
            // is removed but before leading slashes are stripped.
            const std::wstring name =
                storedName(item.path, RootDir, FSevenZip.FAddOptions, [&](std::wstring& n) {
                    FSevenZip.fireSetAddName(index, n);
                });
            value->bstrVal = FSevenZip.engine->allocString(name);
            value->vt = abi::VT_BSTR;
            break;
        }
        case abi::kpidIsDir:
            setBool(*value, item.isDirectory());
            break;
        case abi::kpidSize:
            value->vt = abi::VT_UI8;
            value->uhVal = static_cast<std::uint64_t>(item.size);
            break;
        case abi::kpidAttrib:
            value->vt = abi::VT_UI4;
            value->ulVal = item.attributes;
            break;
        // Creation and access times are sent as zero FILETIMEs; only the modification time comes
        // from the scan.
        case abi::kpidCTime:
        case abi::kpidATime:
            setFileTime(*value, {});
            break;
        case abi::kpidMTime:
            setFileTime(*value, item.mtime);
            break;
        case abi::kpidIsAnti:
            setBool(*value, false);
            break;
        // Any other property gets S_FALSE and the value is left untouched.
        default:
            return abi::S_FALSE;
        }
        return abi::S_OK;
    });
}

abi::HRESULT TMyArchiveUpdateCallback::GetStream(std::uint32_t index,
                                                 abi::ISequentialInStream** inStream) noexcept
{
    return FSevenZip.guarded([&] {
        if (index >= m_items.size() || inStream == nullptr) {
            return abi::E_INVALIDARG;
        }
        *inStream = nullptr;
        const ScanItem& item = m_items[index];
        // Recorded before opening, so the progress calls that follow are counted for this file.
        FProgressFile = item.path;
        FprogressFileSize = item.size;
        FProgressFilePos = 0;
        return openStream(item, inStream);
    });
}

// A file that cannot be opened any more stops the archive: storing it empty
// would report a backup as complete that lacks it. OnMessage names it with
// "Data Error"; LastError holds the system's reason.
abi::HRESULT TMyArchiveUpdateCallback::openStream(const ScanItem& item,
                                                  abi::ISequentialInStream** inStream)
{
    if (item.isSymlink()) {
        std::string target;
        if (!readLinkTarget(item.path, target)) {
            // errno is saved at once, before the error report can change it.
            const int error = errno;
            FSevenZip.FLastError = error;
            FSevenZip.reportError(ErrDataError, item.path);
            return hresultFromErrno(error);
        }
        *inStream = makeObject<MemoryInStream>(std::move(target)).detach();
        return abi::S_OK;
    }
    auto reader = makeObject<TMyStreamReader>(&FSevenZip, item.path, false);
    if (!reader->opened()) {
        const std::int32_t error = reader->MyLastError();
        FSevenZip.FLastError = error;
        FSevenZip.reportError(ErrDataError, item.path);
        return hresultFromErrno(error);
    }
    // Cut or grown since the scan: the archive would announce one size and
    // hold another content than the one the scan saw.
    if (reader->sourceSize() != item.size) {
        FSevenZip.reportError(ErrFileChanged, item.path);
        return abi::E_FAIL;
    }
    *inStream = reader.detach();
    return abi::S_OK;
}

abi::HRESULT TMyArchiveUpdateCallback::SetOperationResult(std::int32_t /*operationResult*/) noexcept
{
    return abi::S_OK;
}

abi::HRESULT TMyArchiveUpdateCallback::CryptoGetTextPassword2(std::int32_t* passwordIsDefined,
                                                              abi::BSTR* password) noexcept
{
    return FSevenZip.guarded([&] {
        // An empty password means none is defined, and the string is left unset.
        if (FPassword.empty()) {
            if (passwordIsDefined) {
                *passwordIsDefined = 0;
            }
            return abi::S_OK;
        }
        // -1 marks the password as defined; its text comes from the engine's string allocator.
        if (passwordIsDefined) {
            *passwordIsDefined = -1;
        }
        if (password) {
            *password = FSevenZip.engine->allocString(FPassword);
        }
        return abi::S_OK;
    });
}

} // namespace quor::archive
