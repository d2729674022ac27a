/*
 * Imports Chromium's whole user-data folder into the profile. The folder is copied into a staging
 * folder beside the resolved profile, skipping the top-level lock entries, and reporting progress
 * through the caller's handler. The staged copy replaces the profile only after the copy
 * completes, so cancellation, a copy failure, or a std::system_error thrown before swapIn leaves
 * the profile as it was. If the old profile could not be fully removed, the path left behind is
 * reported.
 */
#include <algorithm>
#include <system_error>

#include "BrowserLockNames.h"
#include "ProfileSwap.h"
#include "quor/archive/WideString.h"
#include "quor/core/Import.h"
#include "quor/platform/CopyTree.h"

namespace fs = std::filesystem;

namespace quor::core {

namespace {

// The running browser's locks, at the top of its user-data folder: copied,
// they would make the portable browser think another instance owns its profile.
bool isLockEntry(const fs::path& relative)
{
    // Only entries directly at the top of the source folder can be lock entries; the same names
    // deeper in the tree are copied.
    if (relative.has_parent_path()) {
        return false;
    }
    const auto locks = browserLockNames();
    return std::any_of(locks.begin(), locks.end(), [&](const std::wstring& lock) {
        // The relative path is compared with each lock name converted to a path, as a whole.
        return archive::toPath(lock) == relative;
    });
}

platform::CopyTreeOptions copyOptions(const CopyProgressHandler& progress)
{
    platform::CopyTreeOptions options;
    options.skip = isLockEntry;
    if (progress) {
        // The lambda holds the handler by reference, so the options must not outlive the handler.
        // Here they are used only within the copyTree call.
        options.progress = [&progress](const platform::CopyTreeProgress& p) {
            return progress({p.currentFile.string(), p.bytesDone, p.bytesTotal});
        };
    }
    return options;
}

constexpr const char* kUnchanged = " The profile was not changed.";

} // namespace

Outcome importFromChromium(const fs::path& profileDir,
                           const fs::path& localAppData,
                           const CopyProgressHandler& progress)
{
    const fs::path source = chromiumUserDataDir(localAppData);
    std::error_code ec;
    if (!fs::is_directory(source, ec)) {
        return Outcome::failure("Chromium's user data was not found at " + source.string() +
                                ". Nothing was imported.");
    }
    try {
        // Staging sits next to the resolved profile folder, so the later swap is a rename on the
        // same file system.
        StagingFolder staging(resolveProfileDir(profileDir), "import");
        const auto copied = platform::copyTree(source, staging.path(), copyOptions(progress));
        // Cancellation is reported apart from failure; either way swapIn is never reached.
        if (copied.status == platform::CopyTreeResult::Status::Cancelled) {
            return Outcome::cancelled(std::string("The import was cancelled.") + kUnchanged);
        }
        if (!copied.copied()) {
            return Outcome::failure("The import from Chromium failed. " + copied.message + "." +
                                    kUnchanged);
        }
        // swapIn returns a path only when the previous profile could not be removed completely;
        // the import still counts as done.
        if (const auto leftOver = staging.swapIn()) {
            return Outcome::success("Import complete! The previous profile could not be removed "
                                    "completely; delete " +
                                    leftOver->string() + " when convenient.");
        }
        return Outcome::success("Import complete!");
    } catch (const std::system_error& error) {
        return Outcome::failure("The import from Chromium failed. " + std::string(error.what()) +
                                "." + kUnchanged);
    }
}

} // namespace quor::core
