/*
 * Implements the reading side of TSevenZip: extracting or testing, listing, looking up an item
 * index by path, and detecting a self-extracting archive. Extract and List first reject a .exe
 * name that holds no embedded archive. They then open the file through ArchiveSession with an open
 * callback that notes whether a password was asked, and report any open failure as file not found.
 * Extract turns the Files entries into sorted item indices and runs the engine with an extract
 * callback. It then reconciles the engine's result with what the callback saw per item, and
 * rethrows any held handler exception only after the session has been released.
 */
#include <algorithm>
#include <charconv>
#include <optional>
#include <vector>

#include "SevenZipImpl.h"
#include "extract/ArchiveSession.h"
#include "extract/ExtractCallback.h"
#include "extract/OpenCallback.h"
#include "extract/SfxLocator.h"
#include "quor/archive/WideString.h"
#include "text/PathPieces.h"
#include "text/UpperCase.h"

namespace quor::archive {

namespace {

// Passed as the item count, together with a null index list, to request every item when Files is
// empty.
constexpr std::uint32_t kAllItems = 0xFFFFFFFF;

bool hasExeExtension(const std::wstring& name)
{
    // Case-insensitive, so both NAME.EXE and name.exe count.
    return equalIgnoringCase(extensionOf(name), L".EXE");
}

// Clears a pending cancel request when a run ends, whatever the outcome.
class CancelReset
{
public:
    explicit CancelReset(TSevenZip::Impl& owner)
        : m_owner(owner)
    {}

    // Clears only on exit; the constructor leaves the flag alone, so a cancel raised before the
    // run starts is still seen by it.
    ~CancelReset() { m_owner.FMainCancel = false; }

    CancelReset(const CancelReset&) = delete;
    CancelReset& operator=(const CancelReset&) = delete;
    CancelReset(CancelReset&&) = delete;
    CancelReset& operator=(CancelReset&&) = delete;

private:
    TSevenZip::Impl& m_owner;
};

// An entry of Files that reads in full as an integer.
std::optional<std::int64_t> asIndex(const std::wstring& entry)
{
    // Converted to bytes so std::from_chars can parse the text. A leading '+' is stepped over
    // first.
    const std::string text = toBytes(entry);
    std::int64_t value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+') {
        ++first;
    }
    const auto [end, error] = std::from_chars(first, last, value);
    // Rejects empty text, numbers that do not fit, and trailing characters. For example, "12"
    // gives 12, while "12a" and "+" give nothing and are looked up as paths instead.
    if (first == last || error != std::errc() || end != last) {
        return std::nullopt;
    }
    return value;
}

struct ChosenItems
{
    // Item indices to hand to the engine, sorted ascending before use.
    std::vector<std::uint32_t> indices;
    // Sum of the unpacked sizes of the chosen items, passed to OnPreProgress.
    std::int64_t totalSize = 0;
    // Becomes false as soon as one entry names no item. The other fields are then incomplete and
    // are not used.
    bool valid = true;
};

ChosenItems chooseItems(const TWideStringArray& entries, const extract::ArchiveItems& items)
{
    ChosenItems chosen;
    const std::int64_t count = items.count();
    for (const auto& entry : entries) {
        const auto number = asIndex(entry);
        // An entry that parses as a number is always taken as an index, even if an item has that
        // name. Otherwise findByPath resolves it, and a negative result counts as not found.
        const std::int64_t index = number ? *number : items.findByPath(entry);
        // With 5 items, indices 0 to 4 pass. A value of 5, -1 or an unknown path ends the whole
        // choice.
        if (index < 0 || index > count - 1) {
            chosen.valid = false;
            return chosen;
        }
        chosen.totalSize +=
            static_cast<std::int64_t>(items.size(static_cast<std::uint32_t>(index)));
        chosen.indices.push_back(static_cast<std::uint32_t>(index));
    }
    // Sorted ascending. Duplicate entries are kept and are counted twice in totalSize.
    std::sort(chosen.indices.begin(), chosen.indices.end());
    return chosen;
}

// The engine could not open the archive: missing, not an archive, or its
// headers are encrypted and the password is missing or wrong.
void reportOpenFailure(TSevenZip::Impl& d)
{
    d.reportError(ErrFileNotFound, d.FSevenZipFileName);
}

// The run's result: the engine's, made to tell the truth about the items.
abi::HRESULT runResult(TSevenZip::Impl& d, abi::HRESULT engineResult, const ExtractOutcome& outcome)
{
    // A cancel always ends as a failure: the engine's own error if it gave one, otherwise E_ABORT,
    // even if the engine reported S_OK.
    if (outcome.cancelled) {
        return engineResult != abi::S_OK ? engineResult : abi::E_ABORT;
    }
    // The callback may stop the engine once every listed item is done. The engine's S_FALSE or
    // E_ABORT then counts as success, unless some item failed.
    if (outcome.stoppedAfterList && !outcome.itemFailed &&
        (engineResult == abi::S_FALSE || engineResult == abi::E_ABORT)) {
        return abi::S_OK; // stopped on purpose once the listed files were done
    }
    if (engineResult == abi::S_OK) {
        // The engine can return S_OK while the callback has recorded a bad item; that case becomes
        // E_FAIL.
        return outcome.itemFailed ? abi::E_FAIL : abi::S_OK;
    }
    if (!outcome.itemFailed && !d.pendingException) {
        // The engine gave up without naming an item (a volume went missing,
        // the archive broke off): say so, the result alone is easy to miss.
        d.reportError(ErrDataError, d.FSevenZipFileName);
    }
    // Any other engine failure is returned unchanged, after at most one extra message.
    return engineResult;
}

} // namespace

std::int32_t TSevenZip::Extract(bool TestArchive)
{
    Impl& d = *m_impl;
    const CancelReset resetCancel(d);
    // Reset before any early return, so a failed run does not carry over the value from an earlier
    // archive.
    d.FHeadersEncrypted = false;
    // SFXCheck also updates FIsSFX and FSFXOffset as a side effect of this test.
    if (hasExeExtension(d.FSevenZipFileName) && !SFXCheck(d.FSevenZipFileName)) {
        d.reportError(ErrNotSfxArchive, d.FSevenZipFileName);
        return -1;
    }
    // The lambda scopes the session and the callbacks, so they are released before rethrowPending,
    // which may throw.
    const std::int32_t result = [&] {
        ArchiveSession session(d);
        const auto openCallback = makeObject<TMyArchiveOpenCallback>(d);
        const abi::HRESULT opened = session.open(openCallback.get());
        // Recorded before the result is checked, so HeadersEncrypted is also set after a failed
        // open.
        d.FHeadersEncrypted = openCallback->passwordAsked();
        if (opened != abi::S_OK) {
            reportOpenFailure(d);
            return -1;
        }
        const extract::ArchiveItems items = session.items();
        const TWideStringArray& entries = d.Ffiles.WStrings;
        const ChosenItems chosen = chooseItems(entries, items);
        if (!chosen.valid) {
            d.reportError(ErrIndexOutOfRange, L"");
            return -1;
        }
        // An empty Files list leaves totalSize at 0, so OnPreProgress is not raised when
        // everything is extracted.
        if (chosen.totalSize > 0) {
            d.firePreProgress(chosen.totalSize);
        }
        const auto callback = makeObject<TMyArchiveExtractCallback>(
            d, items, static_cast<std::int64_t>(entries.size()));
        // An empty Files list selects every item through a null index array and kAllItems.
        // TestArchive selects the engine's test mode.
        const abi::HRESULT engineResult = d.inA->Extract(
            entries.empty() ? nullptr : chosen.indices.data(),
            entries.empty() ? kAllItems : static_cast<std::uint32_t>(chosen.indices.size()),
            TestArchive ? 1 : 0,
            callback.get());
        // finish runs under guarded, so an exception it throws is held like those from the
        // engine's calls and surfaces only at rethrowPending.
        d.guarded([&] {
            callback->finish();
            return abi::S_OK;
        });
        session.close();
        return runResult(d, engineResult, callback->outcome());
    }();
    d.rethrowPending();
    return result;
}

std::int32_t TSevenZip::List()
{
    Impl& d = *m_impl;
    const CancelReset resetCancel(d);
    d.FHeadersEncrypted = false;
    if (hasExeExtension(d.FSevenZipFileName) && !SFXCheck(d.FSevenZipFileName)) {
        d.reportError(ErrNotSfxArchive, d.FSevenZipFileName);
        return -1;
    }
    ArchiveSession session(d);
    const auto openCallback = makeObject<TMyArchiveOpenCallback>(d);
    const abi::HRESULT opened = session.open(openCallback.get());
    d.FHeadersEncrypted = openCallback->passwordAsked();
    // Rethrown before the open result is checked, so a handler exception takes precedence over the
    // open failure message.
    d.rethrowPending();
    if (opened != abi::S_OK) {
        reportOpenFailure(d);
        return -1;
    }
    const extract::ArchiveItems items = session.items();
    const std::uint32_t count = items.count();
    d.FNumberOfFiles = static_cast<std::int32_t>(count);
    // OnListfile is checked on every pass. With no handler the loop ends at once, but
    // NumberOfFiles is already set.
    for (std::uint32_t i = 0; i < count && OnListfile; ++i) {
        // Missing attributes, CRC or modification time are passed as 0.
        const auto modified = items.modified(i);
        OnListfile(*this,
                   items.path(i),
                   i,
                   static_cast<std::int64_t>(items.size(i)),
                   static_cast<std::int64_t>(items.packedSize(i)),
                   items.attributes(i).value_or(0),
                   items.crc(i).value_or(0),
                   items.method(i),
                   modified ? extract::toLocalDateTime(*modified) : 0.0);
    }
    return abi::S_OK;
}

std::int32_t TSevenZip::GetIndexByFilename(const std::wstring& FileToExtract)
{
    Impl& d = *m_impl;
    ArchiveSession session(d);
    // Opened without a callback, so no open-callback calls are made during this lookup.
    session.open(nullptr);
    return session.items().findByPath(FileToExtract);
}

bool TSevenZip::SFXCheck(const std::wstring& Fn)
{
    Impl& d = *m_impl;
    if (!hasExeExtension(Fn)) {
        return false;
    }
    // Cleared first, so a failed search leaves FIsSFX false and the offset at 0. A non-.exe name
    // returns before this and keeps the old values.
    d.FSFXOffset = 0;
    d.FIsSFX = false;
    if (const auto offset = extract::findSfxArchive(toPath(Fn))) {
        d.FIsSFX = true;
        d.FSFXOffset = *offset;
    }
    return d.FIsSFX;
}

} // namespace quor::archive
