/*
 * Builds a new profile in a unique folder beside the real one and swaps it in through renames on
 * the same file system. resolveProfileDir fixes where that is, and StagingFolder creates the
 * folder when it is constructed. swapIn moves the old profile to a second unique folder, renames
 * the staging folder in, then deletes the old tree. If the second rename fails, it puts the old
 * profile back.
 */
#include "ProfileSwap.h"

#include "DiskSync.h"
#include "LeftoverNames.h"
#include "RemoveTree.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace quor::core {

namespace {

fs::path makeUniqueFolder(const fs::path& templatePath)
{
    std::string name = templatePath.string();
    if (::mkdtemp(name.data()) == nullptr) {
        throw std::system_error(errno,
                                std::generic_category(),
                                "Cannot create a working folder in " + templatePath.parent_path().string());
    }
    return name;
}

void renameOrThrow(const fs::path& from, const fs::path& to, const std::string& what)
{
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        throw std::system_error(errno, std::generic_category(), what);
    }
}

} // namespace

fs::path resolveProfileDir(const fs::path& profileDir)
{
    std::error_code ec;
    // Only a link is canonicalized. If that fails, or the path is not a link, the absolute form is
    // used; if even that fails, the path is used as given.
    if (fs::is_symlink(profileDir, ec)) {
        auto target = fs::canonical(profileDir, ec);
        if (!ec) {
            return target;
        }
    }
    auto absolute = fs::absolute(profileDir, ec);
    return ec ? profileDir : absolute;
}

StagingFolder::StagingFolder(fs::path profileDir, std::string_view purpose)
    : m_profileDir(std::move(profileDir))
    , m_path(makeUniqueFolder(profileSideTemplate(m_profileDir, purpose)))
{
}

StagingFolder::~StagingFolder()
{
    if (!m_swapped) {
        (void)removeTree(m_path); // best effort: a later run's clean-up takes what is left
    }
}

std::optional<fs::path> StagingFolder::swapIn()
{
    const fs::path parent = m_profileDir.parent_path();
    syncFileSystem(m_path);

    std::error_code ec;
    const auto profileStatus = fs::symlink_status(m_profileDir, ec);
    std::optional<fs::path> aside;
    if (fs::exists(profileStatus)) {
        // Copies the old profile's permission bits onto the staging folder; a failure here is
        // ignored.
        fs::permissions(m_path, fs::status(m_profileDir).permissions(), ec);
        aside = makeUniqueFolder(profileSideTemplate(m_profileDir, "old"));
        // rename(2) replaces the empty folder just made, atomically.
        if (std::rename(m_profileDir.c_str(), aside->c_str()) != 0) {
            const int err = errno;
            fs::remove(*aside, ec);
            throw std::system_error(err, std::generic_category(), "Cannot move the old profile aside");
        }
    }
    if (std::rename(m_path.c_str(), m_profileDir.c_str()) != 0) {
        const int err = errno;
        if (aside) {
            renameOrThrow(*aside, m_profileDir, "Cannot put the old profile back from " + aside->string());
        }
        throw std::system_error(err, std::generic_category(), "Cannot move the new profile into place");
    }
    // Set before the old tree is removed, so the destructor never deletes what is now the profile.
    m_swapped = true;
    syncToDisk(parent);
    // removeTree returns an error code, so a true value means the removal failed, and the place is
    // returned so the caller can report it.
    if (aside && removeTree(*aside)) {
        return aside;
    }
    return std::nullopt;
}

} // namespace quor::core
