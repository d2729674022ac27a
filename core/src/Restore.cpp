/*
 * Restores a profile from an archive while leaving the live profile alone until the last step.
 * restoreProfile clears leftovers of killed runs, checks the paths, and lists the archive to total
 * the space it needs. It then extracts into a staging folder beside the profile and lists the
 * archive again to compare the extracted tree item by item. Only after that does it swap the
 * staging folder in. Every failure before the swap returns a failure outcome, and the staging
 * folder is removed when it leaves scope.
 */
#include "quor/core/Restore.h"

#include "ArchiveAccess.h"
#include "ArchiveErrorLog.h"
#include "BrowserLockNames.h"
#include "ExtractedTreeCheck.h"
#include "FlushBehind.h"
#include "FreeSpace.h"
#include "PathContainment.h"
#include "ProfileSwap.h"
#include "quor/archive/WideString.h"

#include <optional>
#include <system_error>

namespace fs = std::filesystem;

namespace quor::core {

namespace {

constexpr const char* kUnchanged = " The profile was not changed.";

// Returns the first reason to refuse, or nothing. The profile folder may be absent, but its parent
// must exist and an existing profile must be a folder.
std::optional<std::string> refusal(const fs::path& archivePath, const fs::path& profileDir)
{
    std::error_code ec;
    if (archivePath.empty()) {
        return std::string("No archive was given.");
    }
    if (!fs::exists(archivePath, ec)) {
        return "The archive " + archivePath.string() + " does not exist.";
    }
    const fs::path parent = profileDir.parent_path();
    if (!fs::is_directory(parent, ec)) {
        return "The folder " + parent.string() + " that holds the profile does not exist.";
    }
    if (fs::exists(fs::symlink_status(profileDir, ec)) && !fs::is_directory(profileDir, ec)) {
        return profileDir.string() + " is not a folder.";
    }
    // An archive inside the profile would be moved aside with the old profile and then removed.
    if (isInside(archivePath, profileDir)) {
        return std::string("The archive lies inside the profile folder, which the restore replaces. "
                           "Move the archive elsewhere first.");
    }
    return std::nullopt;
}

void addToDemand(SpaceDemand& demand, const ArchiveItem& item)
{
    if (item.isFolder) {
        ++demand.folderCount;
    } else {
        demand.fileSizes.push_back(static_cast<std::uint64_t>(item.size));
    }
}

Outcome extractInto(archive::TSevenZip& zip, const RestoreRequest& request, const fs::path& folder)
{
    ArchiveErrorLog log(zip);
    log.showPathsRelativeTo(folder);
    aimAtArchive(zip, request.archivePath, request.password);
    zip.Files().Clear();
    zip.SetExtrBaseDir(archive::toWide(folder));
    zip.SetExtractOptions({archive::ExtractOverwrite});
    zip.SetExcludedNames(browserLockNames());
    const std::int32_t result = zip.Extract(false);
    if (log.cancelled()) {
        return Outcome::cancelled(std::string("The restore was cancelled.") + kUnchanged);
    }
    if (result != 0 || !log.clean()) {
        return Outcome::failure("The restore failed: " + log.describe(result) + "." + kUnchanged +
                                passwordHint(log, !request.password.empty()));
    }
    return Outcome::success();
}

} // namespace

Outcome restoreProfile(archive::TSevenZip& zip, const RestoreRequest& request)
{
    (void)cleanUpInterruptedRuns(request.profileDir);
    const fs::path profileDir = resolveProfileDir(request.profileDir);
    if (auto reason = refusal(request.archivePath, profileDir)) {
        return Outcome::failure(*reason + kUnchanged);
    }
    SpaceDemand demand;
    // Gathers folder counts and file sizes so the space check can run before anything is written.
    if (auto listed = listArchive(zip, request.archivePath, request.password,
                                  [&demand](const ArchiveItem& item) { addToDemand(demand, item); });
        !listed.succeeded()) {
        return Outcome::failure(listed.message() + kUnchanged);
    }
    try {
        if (auto reason = checkRoomFor(profileDir.parent_path(), demand)) {
            return Outcome::failure(*reason + kUnchanged);
        }
        StagingFolder staging(profileDir, "restore");
        // Held in an optional so it can be ended before the swap instead of at scope exit.
        std::optional<FlushBehind> flushBehind(std::in_place, staging.path());
        if (auto extracted = extractInto(zip, request, staging.path()); !extracted.succeeded()) {
            return extracted;
        }
        // Listed again rather than kept from the first listing: the check then
        // holds no copy of the archive's item table.
        ExtractedTreeCheck check(staging.path());
        if (auto listed = listArchive(zip, request.archivePath, request.password,
                                      [&check](const ArchiveItem& item) { check.check(item); });
            !listed.succeeded()) {
            return Outcome::failure("The restore failed: " + listed.message() + kUnchanged);
        }
        if (auto mismatch = check.firstMismatch()) {
            return Outcome::failure("The restore failed: the extracted files do not match the archive (" + *mismatch +
                                    ")." + kUnchanged);
        }
        flushBehind.reset();
        // A returned path means the new profile is in place but the old one survives there, which
        // still counts as success.
        if (auto kept = staging.swapIn()) {
            return Outcome::success("Restore process is complete!\nThe old profile could not be removed completely; "
                                    "it is kept at " +
                                    kept->string() + ".");
        }
    } catch (const std::system_error& e) {
        return Outcome::failure("The restore failed: " + std::string(e.what()) + ".");
    }
    return Outcome::success("Restore process is complete!");
}

} // namespace quor::core
