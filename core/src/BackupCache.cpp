/*
 * Finds the cache folders of the browser profiles inside a profile folder and empties them.
 * browserProfiles lists "Default" and the "Profile N" folders, cacheFolders adds the three cache
 * folder names to each plus one older location, and purgeCache deletes their contents and returns
 * the folders that still hold something.
 */
#include "quor/core/Backup.h"
#include "quor/platform/ShellDelete.h"

#include <algorithm>
#include <array>

namespace fs = std::filesystem;

namespace quor::core {

namespace {

constexpr std::array<const char*, 3> kCacheFolderNames{"Cache", "Code Cache", "GPUCache"};

bool isFolder(const fs::path& p)
{
    std::error_code ec;
    return fs::is_directory(p, ec);
}

bool isEmptyFolder(const fs::path& p)
{
    std::error_code ec;
    // An error while reading the folder counts as not empty, so such a folder is reported as not
    // emptied.
    return fs::is_empty(p, ec) && !ec;
}

// The browser's own profiles: "Default" and the numbered "Profile N" ones.
std::vector<fs::path> browserProfiles(const fs::path& profileDir)
{
    // "Default" goes first even if it does not exist; nonexistent folders are dropped later, in
    // cacheFolders.
    std::vector<fs::path> profiles{profileDir / "Default"};
    std::error_code ec;
    for (fs::directory_iterator it(profileDir, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename().string().starts_with("Profile ") && isFolder(it->path())) {
            profiles.push_back(it->path());
        }
    }
    // Sorting starts after "Default" so it stays first. Paths compare as text, so "Profile 10"
    // comes before "Profile 2".
    std::sort(profiles.begin() + 1, profiles.end());
    return profiles;
}

} // namespace

std::vector<fs::path> cacheFolders(const fs::path& profileDir)
{
    std::vector<fs::path> folders;
    for (const auto& profile : browserProfiles(profileDir)) {
        for (const char* name : kCacheFolderNames) {
            folders.push_back(profile / name);
        }
    }
    // Where older versions of this tool looked for the cache.
    folders.push_back(profileDir / "User Data" / "Default" / "Cache");
    // Only existing folders are kept, so every path returned can be emptied and checked.
    std::erase_if(folders, [](const fs::path& p) { return !isFolder(p); });
    return folders;
}

std::vector<fs::path> purgeCache(const fs::path& profileDir)
{
    std::vector<fs::path> notEmptied;
    // Success is not taken from the delete call: a folder counts as emptied only if it is empty
    // afterwards.
    for (const auto& folder : cacheFolders(profileDir)) {
        (void)platform::ShellDelete(folder / "*.*"); // judged below by what is left
        if (!isEmptyFolder(folder)) {
            notEmptied.push_back(folder);
        }
    }
    return notEmptied;
}

} // namespace quor::core
