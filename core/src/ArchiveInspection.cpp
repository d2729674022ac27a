/*
 * Lists and tests archives through the component, each call under a fresh ArchiveErrorLog and
 * aimed first with aimAtArchive. The streaming listArchive passes each item to visit from the
 * component's list event; the collecting form builds on it. testArchive extracts in test mode and
 * sorts the result into cancelled, unopenable or damaged.
 */
#include "ArchiveAccess.h"
#include "ArchiveErrorLog.h"
#include "ScopedHandler.h"
#include "quor/core/Restore.h"

namespace fs = std::filesystem;

namespace quor::core {

namespace {

constexpr std::int64_t kFolderAttribute = 0x10;

} // namespace

Outcome listArchive(archive::TSevenZip& zip,
                    const fs::path& archivePath,
                    const std::wstring& password,
                    const std::function<void(const ArchiveItem&)>& visit)
{
    ArchiveErrorLog log(zip);
    aimAtArchive(zip, archivePath, password);
    const ScopedHandler<archive::T7zListfileEvent> collect(
        zip.OnListfile,
        [&visit](archive::TSevenZip&,
                 const std::wstring& name,
                 std::int64_t,
                 std::int64_t size,
                 std::int64_t packedSize,
                 std::int64_t attributes,
                 std::int64_t,
                 const std::wstring&,
                 double modified) {
            visit({name, size, packedSize, (attributes & kFolderAttribute) != 0, modified});
        });
    const std::int32_t result = zip.List();
    // A report during the listing fails it even when List returns 0.
    if (result != 0 || !log.clean()) {
        return Outcome::failure(describeOpenFailure(zip, archivePath, log, result, !password.empty()));
    }
    return Outcome::success();
}

Outcome listArchive(archive::TSevenZip& zip,
                    const fs::path& archivePath,
                    const std::wstring& password,
                    std::vector<ArchiveItem>& items)
{
    // Cleared first and again on failure, so items never holds a partial or stale listing.
    items.clear();
    auto outcome =
        listArchive(zip, archivePath, password, [&items](const ArchiveItem& item) { items.push_back(item); });
    if (!outcome.succeeded()) {
        items.clear();
    }
    return outcome;
}

Outcome testArchive(archive::TSevenZip& zip, const fs::path& archivePath, const std::wstring& password)
{
    ArchiveErrorLog log(zip);
    aimAtArchive(zip, archivePath, password);
    // Emptied so the test covers every item instead of a selection left by an earlier call.
    zip.Files().Clear();
    const std::int32_t result = zip.Extract(true);
    if (log.cancelled()) {
        return Outcome::cancelled("The test was cancelled.");
    }
    // A result of -1 is handled as a failure to open the archive, so the open-failure diagnosis
    // applies instead of item damage.
    if (result == -1) {
        return Outcome::failure(describeOpenFailure(zip, archivePath, log, result, !password.empty()));
    }
    // Any logged report counts as damage, even with a zero result.
    if (result != 0 || !log.clean()) {
        return Outcome::failure("The archive " + archivePath.string() + " is damaged: " + log.describe(result) + "." +
                                passwordHint(log, !password.empty()));
    }
    return Outcome::success("Everything is OK.");
}

} // namespace quor::core
