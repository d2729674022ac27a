/*
 * Drives one extraction for the engine: it asks GetStream for each item, writes the data to the
 * stream it gets, then reports the result through SetOperationResult. startItem turns the stored
 * path into a target below the base folder, or a place a handler named, checks overwriting, and
 * hands out a file or link-target stream while keeping a PendingItem. Finishing that item applies
 * metadata or creates the link. Folders are created at once and dated in finish, deepest first;
 * errors go through fail, which marks m_outcome and reports to the owner.
 */
#include "extract/ExtractCallback.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>

#include "extract/OpenCallback.h"
#include "extract/StoredPath.h"
#include "quor/archive/WideString.h"
#include "text/PathPieces.h"

namespace quor::archive {

using namespace extract;

namespace {

// symlink_status looks at a link itself, so a dangling link counts as present, as does any status
// other than not_found.
bool exists(const std::wstring& path)
{
    std::error_code ec;
    return std::filesystem::symlink_status(toPath(path), ec).type() !=
           std::filesystem::file_type::not_found;
}

ByteComponents toByteComponents(const PathComponents& components)
{
    ByteComponents bytes;
    bytes.reserve(components.size());
    for (const auto& c : components) {
        bytes.push_back(toBytes(c));
    }
    return bytes;
}

// "/out" becomes "/out/", "/out/" stays as is, and an empty base stays empty so locate can tell it
// apart.
std::wstring withTrailingSlash(std::wstring dir)
{
    if (!dir.empty() && dir.back() != L'/') {
        dir += L'/';
    }
    return dir;
}

} // namespace

// FFilestoextract counts down listed files; with none listed it starts at 0, goes negative and
// never triggers the last-file stop.
TMyArchiveExtractCallback::TMyArchiveExtractCallback(TSevenZip::Impl& owner,
                                                     ArchiveItems items,
                                                     std::int64_t filesListed)
    : FSevenzip(owner)
    , m_items(items)
    , FExtractDirectory(withTrailingSlash(owner.FExtrBaseDir))
    , FFilestoextract(filesListed)
    , FPassword(owner.FPassword)
    , m_filesListed(filesListed)
{}

abi::HRESULT TMyArchiveExtractCallback::SetTotal(std::uint64_t total) noexcept
{
    return FSevenzip.guarded([&] {
        // The pre-progress total is fired only when no files were listed.
        if (m_filesListed == 0) {
            FSevenzip.firePreProgress(static_cast<std::int64_t>(total));
        }
        return abi::S_OK;
    });
}

abi::HRESULT TMyArchiveExtractCallback::SetCompleted(const std::uint64_t* completeValue) noexcept
{
    return FSevenzip.guarded([&] {
        // Zero progress into the current file marks its start, so its extract event comes before
        // its first progress report.
        if (FProgressFilePos == 0) {
            FSevenzip.fireExtractfile(FProgressFile, FProgressFileSize);
        }
        const std::int64_t value =
            completeValue ? static_cast<std::int64_t>(*completeValue) : FLastPos;
        FProgressFilePos += value - FLastPos;
        FLastPos = value;
        FSevenzip.fireProgress(FProgressFile, value, FProgressFilePos);
        if (FSevenzip.cancelRequested()) {
            cancel();
            return abi::S_FALSE;
        }
        // Set after the last listed file has its result, so the run stops instead of going through
        // the rest of the archive.
        if (FAllFilesExt) {
            m_outcome.stoppedAfterList = true;
            return abi::S_FALSE;
        }
        return abi::S_OK;
    });
}

abi::HRESULT TMyArchiveExtractCallback::GetStream(std::uint32_t index,
                                                  abi::ISequentialOutStream** outStream,
                                                  std::int32_t askExtractMode) noexcept
{
    return FSevenzip.guarded([&] {
        if (outStream == nullptr) {
            return abi::E_INVALIDARG;
        }
        *outStream = nullptr;
        if (FSevenzip.cancelRequested()) {
            cancel();
            return abi::S_FALSE;
        }
        // Testing only records the item for progress; it, other non-extract modes and excluded
        // names all get no stream.
        if (askExtractMode == abi::kAskTest) {
            FProgressFile = m_items.path(index);
            FProgressFilePos = 0;
            FProgressFileSize = static_cast<std::int64_t>(m_items.size(index));
            return abi::S_OK;
        }
        if (askExtractMode != abi::kAskExtract) {
            return abi::S_OK;
        }
        const ItemInfo item = m_items.info(index);
        if (FSevenzip.isExcludedName(namePart(item.path))) {
            return abi::S_OK;
        }
        return startItem(index, item, outStream);
    });
}

abi::HRESULT TMyArchiveExtractCallback::startItem(std::uint32_t index,
                                                  const ItemInfo& item,
                                                  abi::ISequentialOutStream** outStream)
{
    const bool noPath = FSevenzip.FExtractOptions.contains(ExtractNoPath);
    bool doOverwrite = FSevenzip.FExtractOptions.contains(ExtractOverwrite);
    // Without paths only the name part is kept; a cleaned result with no components is refused as
    // unsafe.
    const PathComponents cleaned = cleanStoredPath(noPath ? namePart(item.path) : item.path);
    if (cleaned.empty()) {
        fail(ErrUnsafePath, item.path);
        return abi::S_OK;
    }
    const std::wstring target = FExtractDirectory + joinComponents(cleaned);
    std::wstring named = target;
    FSevenzip.fireSetExtractName(index, named);
    // The overwrite event may turn overwriting on; if it stays off, the item is skipped with no
    // stream.
    if (!doOverwrite && exists(named)) {
        FSevenzip.fireExtractOverwrite(named, doOverwrite);
        if (!doOverwrite) {
            return abi::S_OK;
        }
    }
    FProgressFile = named;
    FProgressFilePos = 0;
    FProgressFileSize = static_cast<std::int64_t>(item.size);
    Target where = locate(named);
    // Messages name the target as this component formed it.
    where.path = target;
    if (item.isDir) {
        makeFolder(where, item.meta);
        return abi::S_OK;
    }
    // Folders are not counted; when the last listed file starts, its result will end the run.
    if (--FFilestoextract == 0) {
        FLastFileToExt = true;
    }
    if (item.meta.isSymlink()) {
        return startLink(where, item, doOverwrite, outStream);
    }
    return startFile(where, item, doOverwrite, outStream);
}

abi::HRESULT TMyArchiveExtractCallback::startFile(const Target& where,
                                                  const ItemInfo& item,
                                                  bool replace,
                                                  abi::ISequentialOutStream** outStream)
{
    const Placed folder = openParent(where);
    if (!folder.ok()) {
        refuse(folder, where.path);
        // A link in the way only costs this item; a folder the system
        // refuses stops the run, as a file that cannot be created does.
        return folder.unsafe ? abi::S_OK : abi::S_FALSE;
    }
    Placed file = TargetTree::createFile(folder.fd, where.name(), replace, creationMode(item.meta));
    if (!file.ok()) {
        if (file.error == EEXIST && !replace) {
            return abi::S_OK; // it appeared since the overwrite check: kept
        }
        FSevenzip.FLastError = file.error;
        fail(ErrCouldNotCreateFile, where.path);
        return abi::S_FALSE;
    }
    // m_pending keeps its own reference to the stream, and detach gives the other to the engine
    // through the out-parameter.
    auto stream = makeObject<FileOutStream>(std::move(file.fd));
    m_pending = PendingItem{};
    m_pending->file = stream;
    m_pending->meta = item.meta;
    m_pending->target = where.path;
    *outStream = stream.detach();
    return abi::S_OK;
}

abi::HRESULT TMyArchiveExtractCallback::startLink(const Target& where,
                                                  const ItemInfo& item,
                                                  bool replace,
                                                  abi::ISequentialOutStream** outStream)
{
    Placed folder = openParent(where);
    if (!folder.ok()) {
        refuse(folder, where.path);
        return folder.unsafe ? abi::S_OK : abi::S_FALSE;
    }
    // The link's target text is collected through this stream; the link itself is made in
    // finishLink, only after an OK result.
    auto stream = makeObject<LinkTargetStream>();
    m_pending = PendingItem{};
    m_pending->link = stream;
    m_pending->folder = std::move(folder.fd);
    m_pending->name = where.name();
    // Depth counts folders below the base: "a/b/link" has three components, so depth 2; a target
    // outside the tree gets 0.
    m_pending->depth = where.inTree ? where.components.size() - 1 : 0;
    m_pending->replace = replace;
    m_pending->meta = item.meta;
    m_pending->target = where.path;
    *outStream = stream.detach();
    return abi::S_OK;
}

void TMyArchiveExtractCallback::makeFolder(const Target& where, const ItemMetadata& meta)
{
    const Placed folder = openFolder(where, true);
    if (!folder.ok()) {
        refuse(folder, where.path);
        return;
    }
    m_folders.push_back({where, meta});
}

abi::HRESULT TMyArchiveExtractCallback::PrepareOperation(std::int32_t /*askExtractMode*/) noexcept
{
    return abi::S_OK;
}

abi::HRESULT
TMyArchiveExtractCallback::SetOperationResult(std::int32_t resultEOperationResult) noexcept
{
    return FSevenzip.guarded([&] {
        // Reporting comes first, then finishing, so a failed item's file is still closed and its
        // link is never made.
        reportOperationResult(resultEOperationResult);
        finishPending(resultEOperationResult == abi::kOpResultOk);
        if (FLastFileToExt) {
            FAllFilesExt = true;
        }
        return abi::S_OK;
    });
}

void TMyArchiveExtractCallback::reportOperationResult(std::int32_t result)
{
    switch (result) {
    case abi::kOpResultOk:
        FSevenzip.FErrCode = ErrSuccess;
        return;
    case abi::kOpResultUnsupportedMethod:
        fail(ErrUnsupportedMethod, FProgressFile);
        return;
    case abi::kOpResultCrcError:
        fail(ErrCrcError, FProgressFile);
        return;
    default:
        // Data errors, and what newer engines tell apart from them (data cut
        // short, trailing data, a wrong password): the item is not sound.
        fail(ErrDataError, FProgressFile);
        return;
    }
}

abi::HRESULT TMyArchiveExtractCallback::CryptoGetTextPassword(abi::BSTR* password) noexcept
{
    return FSevenzip.guarded([&] {
        // Recorded so the owner can tell that a password was asked for.
        m_outcome.passwordAsked = true;
        return handOverPassword(*FSevenzip.engine, FPassword, password);
    });
}

void TMyArchiveExtractCallback::finish()
{
    // An item still pending at the end had no result: a file is still finalized and closed, but a
    // link is dropped.
    finishPending(false);
    dateFolders();
}

void TMyArchiveExtractCallback::finishPending(bool intact)
{
    if (!m_pending) {
        return;
    }
    PendingItem pending = std::move(*m_pending);
    m_pending.reset();
    if (pending.link) {
        if (intact) {
            finishLink(pending);
        }
        return;
    }
    // The first error wins: a write error, then a metadata error, then a close error; close runs
    // whatever came before.
    int error = pending.file->error();
    if (error == 0) {
        error = applyToFile(pending.file->fd(), pending.meta);
    }
    if (const int closeError = pending.file->close(); error == 0) {
        error = closeError;
    }
    if (error != 0) {
        FSevenzip.FLastError = error;
        fail(ErrCouldNotCreateFile, pending.target);
    }
}

void TMyArchiveExtractCallback::finishLink(PendingItem& pending)
{
    const std::string& target = pending.link->target();
    // A target that overflowed the stream or fails isLinkTargetInside at this depth is refused
    // before anything is created.
    if (pending.link->tooLong() || !isLinkTargetInside(pending.depth, toWide(target))) {
        fail(ErrUnsafePath, pending.target);
        return;
    }
    int error = TargetTree::createLink(pending.folder, pending.name, target, pending.replace);
    if (error == 0) {
        error = applyToLink(pending.folder.get(), pending.name, pending.meta);
    }
    if (error != 0) {
        FSevenzip.FLastError = error;
        fail(ErrCouldNotCreateFile, pending.target);
    }
}

void TMyArchiveExtractCallback::dateFolders()
{
    // Deepest first: dating a folder must come after everything below it.
    std::stable_sort(
        m_folders.begin(), m_folders.end(), [](const DatedFolder& a, const DatedFolder& b) {
            // Targets outside the tree have no components and so come last; stable_sort keeps
            // listing order among equal depths.
            return a.where.components.size() > b.where.components.size();
        });
    for (const DatedFolder& folder : m_folders) {
        // Reopened without creating, so a folder removed since then is reported, not made again.
        const Placed placed = openFolder(folder.where, false);
        const int error = placed.ok() ? applyToFolder(placed.fd.get(), folder.meta) : placed.error;
        if (error != 0) {
            FSevenzip.FLastError = error;
            fail(ErrCouldNotCreateFile, folder.where.path);
        }
    }
}

TMyArchiveExtractCallback::Target TMyArchiveExtractCallback::locate(const std::wstring& path) const
{
    Target where;
    where.path = path;
    // A path is in the tree only if it starts with the base and every remaining part is plain:
    // with base "/out/", "/out/a/b.txt" gives a and b.txt, while "/out/../x" falls outside. An
    // empty base never claims an absolute path.
    if (path.starts_with(FExtractDirectory) &&
        !(FExtractDirectory.empty() && path.starts_with(L'/'))) {
        const PathComponents rest =
            splitPath(std::wstring_view(path).substr(FExtractDirectory.size()));
        if (!rest.empty() && std::all_of(rest.begin(), rest.end(), isPlainComponent)) {
            where.inTree = true;
            where.components = toByteComponents(rest);
            return where;
        }
    }
    // A handler of OnSetExtractName named a place of its own choosing.
    where.outside = toPath(path);
    return where;
}

Placed TMyArchiveExtractCallback::openFolder(const Target& where, bool create)
{
    if (where.inTree) {
        return tree().openFolder(where.components, create);
    }
    if (create) {
        return openNamedFolder(where.outside);
    }
    Placed placed;
    // O_NOFOLLOW and O_DIRECTORY make a link or a non-folder at that place fail instead of being
    // followed.
    placed.fd =
        FileHandle(::open(where.outside.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    placed.error = placed.ok() ? 0 : errno;
    return placed;
}

Placed TMyArchiveExtractCallback::openParent(const Target& where)
{
    if (where.inTree) {
        // In-tree targets always have at least one component, so dropping the last one leaves the
        // parent folders.
        const ByteComponents parent(where.components.begin(), where.components.end() - 1);
        return tree().openFolder(parent, true);
    }
    return openNamedFolder(where.outside.parent_path());
}

TargetTree& TMyArchiveExtractCallback::tree()
{
    // Built on first in-tree use and reused for the rest of the run.
    if (!m_tree) {
        m_tree.emplace(toPath(FSevenzip.FExtrBaseDir));
    }
    return *m_tree;
}

void TMyArchiveExtractCallback::fail(std::int32_t code, const std::wstring& filename)
{
    m_outcome.itemFailed = true;
    FSevenzip.reportError(code, filename);
}

void TMyArchiveExtractCallback::refuse(const Placed& placed, const std::wstring& filename)
{
    // A refusal on safety grounds carries no system error; otherwise the error is kept for the
    // report.
    if (placed.unsafe) {
        fail(ErrUnsafePath, filename);
        return;
    }
    FSevenzip.FLastError = placed.error;
    fail(ErrCouldNotCreateFile, filename);
}

void TMyArchiveExtractCallback::cancel()
{
    // Reported once, however many callbacks see the cancel request.
    if (!m_outcome.cancelled) {
        m_outcome.cancelled = true;
        FSevenzip.reportError(ErrUserCanceled, FProgressFile);
    }
}

} // namespace quor::archive
