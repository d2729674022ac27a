/*
 * Cleans up what killed runs left beside a profile and beside an archive. Leftovers are recognised
 * by names that carry a process id, and only names whose process is no longer alive are touched.
 * Pending archives are deleted. Side folders of the profile are deleted too, except that when the
 * profile itself is gone, the most recently renamed "old" copy is renamed back to the profile's
 * place first. If that rename fails, every "old" copy is kept.
 */
#include "InterruptedRuns.h"

#include "LeftoverNames.h"
#include "ProfileSwap.h"
#include "RemoveTree.h"
#include "quor/core/Restore.h"
#include "quor/platform/Processes.h"

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace quor::core {

namespace {

// A leftover counts as dead when the process id in its name is no longer running.
bool isDeadRun(pid_t pid)
{
    return !platform::isProcessAlive(pid);
}

// The set-aside profile renamed last: its inode changed then.
fs::path mostRecentlyRenamed(const std::vector<fs::path>& folders)
{
    auto changeTime = [](const fs::path& p) {
        struct stat st{};
        // A path that cannot be read gets change time 0, so it ranks as the oldest.
        return ::lstat(p.c_str(), &st) == 0 ? st.st_ctim.tv_sec : 0;
    };
    // max_element on an empty list would be dereferenced here; the only caller passes a non-empty
    // list.
    return *std::max_element(folders.begin(), folders.end(), [&](const fs::path& a, const fs::path& b) {
        return changeTime(a) < changeTime(b);
    });
}

} // namespace

std::vector<fs::path> removePendingArchivesOfDeadRuns(const fs::path& folder)
{
    std::vector<fs::path> removed;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const auto leftover = parsePendingArchiveName(it->path().filename().string());
        // Removes only regular files, never links, and only those whose name parses as a pending
        // archive of a dead process.
        if (leftover && isDeadRun(leftover->pid) && it->is_regular_file(ec) && !it->is_symlink(ec) &&
            fs::remove(it->path(), ec)) {
            removed.push_back(it->path());
        }
    }
    return removed;
}

std::vector<fs::path> cleanUpInterruptedRuns(const fs::path& profileDirIn)
{
    // The profile path is resolved first, so its parent and name are those of the real folder.
    const fs::path profileDir = resolveProfileDir(profileDirIn);
    const fs::path parent = profileDir.parent_path();
    const std::string profileName = profileDir.filename().string();

    std::vector<fs::path> removed = removePendingArchivesOfDeadRuns(parent);
    std::vector<fs::path> setAside;
    std::vector<fs::path> toRemove;
    std::error_code ec;
    for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
        // Entries with names that do not parse, or whose process still runs, are left untouched.
        const auto leftover = parseProfileSideName(profileName, it->path().filename().string());
        if (!leftover || !isDeadRun(leftover->pid)) {
            continue;
        }
        (leftover->purpose == "old" ? setAside : toRemove).push_back(it->path());
    }

    // Killed between the two renames of a swap: the set-aside profile is the
    // only copy of the user's data, so it goes back rather than away; when it
    // cannot, every set-aside copy stays.
    if (!setAside.empty() && !fs::exists(fs::symlink_status(profileDir, ec))) {
        // Runs only when no profile, not even a dangling link, exists at the profile path.
        // Renaming the copy back restores the user's data.
        const fs::path original = mostRecentlyRenamed(setAside);
        if (std::rename(original.c_str(), profileDir.c_str()) == 0) {
            std::erase(setAside, original);
        } else {
            setAside.clear();
        }
    }
    // Once a profile stands in place, any remaining "old" copies are removed along with the other
    // leftovers.
    toRemove.insert(toRemove.end(), setAside.begin(), setAside.end());
    for (const auto& folder : toRemove) {
        if (!removeTree(folder)) {
            removed.push_back(folder);
        }
    }
    return removed;
}

} // namespace quor::core
