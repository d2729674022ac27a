/*
 * Backs up a browser profile folder into a 7z archive through the engine, optionally as a
 * self-extracting ".exe" split into volumes. backupProfile runs the steps in order: it cleans up
 * after killed runs, refuses bad requests, optionally purges the cache, configures the engine, and
 * removes dead runs' pending archives. writeAndTest then writes under a name reserved by
 * PendingArchive, reads the result back as a test, and commits it to the final name only if the
 * test passes. The engine object is shared state throughout: each step sets or reads its settings,
 * and on success it is left pointing at the final first volume.
 */
#include "quor/core/Backup.h"

#include "ArchiveAccess.h"
#include "ArchiveErrorLog.h"
#include "BrowserLockNames.h"
#include "FlushBehind.h"
#include "InterruptedRuns.h"
#include "PathContainment.h"
#include "PendingArchive.h"
#include "quor/archive/WideString.h"
#include "quor/core/Restore.h"

#include <optional>
#include <sys/stat.h>
#include <system_error>

namespace fs = std::filesystem;

namespace quor::core {

namespace {

constexpr const char* kSfxModule = "/usr/lib/p7zip/7zCon.sfx";

// Further volumes are created by the engine's writer; until they are renamed
// into place, owner-only like the first file.
class OwnerOnlyNewFiles
{
public:
    // umask(077) clears group and other permission bits on every file created while the guard
    // lives, and the destructor puts back the mask it replaced.
    OwnerOnlyNewFiles()
        : m_saved(::umask(077))
    {
    }

    ~OwnerOnlyNewFiles() { ::umask(m_saved); }

    OwnerOnlyNewFiles(const OwnerOnlyNewFiles&) = delete;
    OwnerOnlyNewFiles& operator=(const OwnerOnlyNewFiles&) = delete;
    OwnerOnlyNewFiles(OwnerOnlyNewFiles&&) = delete;
    OwnerOnlyNewFiles& operator=(OwnerOnlyNewFiles&&) = delete;

private:
    mode_t m_saved;
};

// A bare file name has no parent path, so its folder is taken to be the current one, ".".
fs::path folderOf(const fs::path& file)
{
    return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

// The name an SFX archive gets: the extension replaced by ".exe".
fs::path withExeExtension(const fs::path& p)
{
    // The last dot is cut, so "b.7z" becomes "b.exe"; a name with no dot just gets ".exe" added.
    std::string name = p.filename().string();
    const auto dot = name.rfind('.');
    if (dot != std::string::npos) {
        name.resize(dot);
    }
    return p.parent_path() / (name + ".exe");
}

fs::path finalArchiveName(const BackupRequest& request)
{
    return request.sfx ? withExeExtension(request.archivePath) : request.archivePath;
}

// Tries each check in turn and returns the first reason that applies, or nothing. All checks run
// on the final name, with ".exe" when sfx is set.
std::optional<std::string> refusal(const BackupRequest& request)
{
    std::error_code ec;
    const auto& profile = request.profileDir;
    if (!fs::exists(profile, ec)) {
        return "The profile folder " + profile.string() + " does not exist.";
    }
    if (!fs::is_directory(profile, ec)) {
        return profile.string() + " is not a folder.";
    }
    if (request.archivePath.empty()) {
        return std::string("No archive name was given.");
    }
    const fs::path archive = finalArchiveName(request);
    const fs::path folder = folderOf(archive);
    if (!fs::exists(folder, ec)) {
        return "The folder " + folder.string() + " does not exist. Create it, or choose another place for the archive.";
    }
    if (!fs::is_directory(folder, ec)) {
        return folder.string() + " is not a folder. Choose another place for the archive.";
    }
    if (fs::is_directory(archive, ec)) {
        return archive.string() + " is a folder. Give the archive a file name.";
    }
    // The engine adds the profile folder recursively, so an archive saved inside it would lie
    // within the tree being packed.
    if (isInside(folder, profile)) {
        return std::string("The archive cannot be saved inside the profile folder it backs up.");
    }
    return std::nullopt;
}

std::optional<std::string> configure(archive::TSevenZip& zip, const BackupRequest& request)
{
    if (request.strength) {
        zip.SetLZMACompressStrength(*request.strength);
    }
    // The root is made absolute so it stays the same path however the profile folder was typed.
    const auto root = archive::toWide(fs::absolute(request.profileDir));
    zip.SetAddRootDir(root);
    zip.Files().Clear();
    zip.Files().AddString(root + L"/*.*");
    archive::AddOpts options{archive::AddRecurseDirs, archive::AddSolid};
    if (!request.password.empty()) {
        options.include(archive::AddEncryptFilename); // the names are private too
    }
    zip.SetAddOptions(options);
    zip.SetPassword(request.password);
    zip.SetExcludedNames(browserLockNames());
    // Cleared first, so an engine object reused after an earlier self-extracting run does not keep
    // that setting.
    zip.SetSFXCreate(false);
    zip.SetVolumeSize(request.volumeSize);
    if (request.sfx) {
        zip.SetSFXModule(archive::toWide(fs::path(kSfxModule)));
        zip.SetSFXCreate(true);
        // Reading the flag back after setting it tells whether the module was taken; when it was
        // not, the backup stops before anything is written.
        if (!zip.SFXCreate()) {
            return "The self-extractor module " + std::string(kSfxModule) +
                   " is missing or empty. Install the 7-Zip package, or back up without --sfx.";
        }
    }
    return std::nullopt;
}

std::string purgeNote(const std::vector<fs::path>& notEmptied)
{
    if (notEmptied.empty()) {
        return {};
    }
    // Lists each folder that still held files after the purge, one per line, under a single
    // heading.
    std::string note = "\nSome cache files could not be deleted (is the browser running?):";
    for (const auto& folder : notEmptied) {
        note += "\n  " + folder.string();
    }
    return note;
}

// Returns early on any write or test failure without calling commit. Only after the test passes
// does pending.commit receive the written base name and volume list.
Outcome writeAndTest(archive::TSevenZip& zip, PendingArchive& pending, bool selfExtracting)
{
    // Kept in an optional so its thread can be stopped by reset() before the commit, rather than
    // at the end of scope.
    std::optional<FlushBehind> flushBehind(std::in_place, folderOf(pending.reservedName()));
    std::int32_t result = 0;
    {
        // This log covers only the write; a second log is made for the test, so errors from the
        // two phases are never mixed.
        ArchiveErrorLog log(zip);
        zip.SetSZFileName(archive::toWide(pending.reservedName()));
        try {
            // The permission guard spans only Add, the call that creates the archive files.
            const OwnerOnlyNewFiles ownerOnly;
            result = zip.Add();
        } catch (const archive::SilentAbort&) {
            return Outcome::failure("Could not create the archive: " + log.describe(-1) + ".");
        }
        if (log.cancelled()) {
            return Outcome::cancelled("The backup was cancelled; no archive was written.");
        }
        // Add returning -1 with the no-files error in the log means the profile had nothing to
        // pack, which is reported apart from other failures.
        if (result == -1 && log.contains(archive::ErrNoFilesToAdd)) {
            return Outcome::failure("The profile folder is empty; there is nothing to back up.");
        }
        // A zero result that still lists no written volumes counts as a failure too.
        if (result != 0 || zip.NamesOfVolumesWritten().empty()) {
            return Outcome::failure("The backup failed: " + log.describe(result) + ".");
        }
    }
    // The name and volume list are copied here, before the test reuses the same engine object.
    const std::wstring writtenBase = zip.SZFileName();
    const std::vector<std::wstring> written = zip.NamesOfVolumesWritten();

    // An archive is only worth keeping once it is known to read back.
    ArchiveErrorLog log(zip);
    // The test opens the first written volume with the password the archive was written with.
    aimAtArchive(zip, archive::toPath(written.front()), zip.Password());
    zip.Files().Clear();
    result = zip.Extract(true);
    if (log.cancelled()) {
        return Outcome::cancelled("The backup was cancelled; no archive was written.");
    }
    if (result != 0 || !log.clean()) {
        return Outcome::failure("The new archive failed its test, so it was not kept: " + log.describe(result) + ".");
    }
    // Stops the background flushing before commit, so no flush from that thread runs alongside the
    // commit.
    flushBehind.reset();
    const auto finals = pending.commit(writtenBase, written, selfExtracting);
    // Leaves the engine naming the committed first volume rather than the reserved name.
    zip.SetSZFileName(archive::toWide(finals.front()));
    return Outcome::success();
}

} // namespace

// The refusal checks come before the cache purge, so a refused request never deletes anything from
// the profile.
Outcome backupProfile(archive::TSevenZip& zip, const BackupRequest& request)
{
    (void)cleanUpInterruptedRuns(request.profileDir); // a killed restore may have left the profile aside
    if (auto reason = refusal(request)) {
        return Outcome::failure(*reason);
    }
    const auto notEmptied = request.purgeCache ? purgeCache(request.profileDir) : std::vector<fs::path>{};
    if (auto reason = configure(zip, request)) {
        return Outcome::failure(*reason);
    }
    // Pending archives of dead runs are cleared from the folder that will hold the final archive
    // before a new name is reserved there.
    const fs::path finalName = finalArchiveName(request);
    (void)removePendingArchivesOfDeadRuns(folderOf(finalName));
    try {
        // Reserving the name, and anything below it that throws std::system_error, ends in a
        // failure message rather than an exception.
        PendingArchive pending(finalName);
        const Outcome outcome = writeAndTest(zip, pending, request.sfx);
        if (!outcome.succeeded()) {
            return outcome;
        }
    } catch (const std::system_error& e) {
        return Outcome::failure("The backup failed: " + std::string(e.what()) + ".");
    }
    // Reports success even when some cache folders could not be emptied; the note lists them.
    return Outcome::success("Backup complete!" + purgeNote(notEmptied));
}

} // namespace quor::core
