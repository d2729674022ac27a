#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace quor::core {

// The profile folder a restore or an import replaces, as an absolute path. A
// link to a folder elsewhere is followed, so the work happens beside the real
// folder, on its file system.
std::filesystem::path resolveProfileDir(const std::filesystem::path& profileDir);

// An owner-only folder beside the profile (same file system, so it can be
// renamed into the profile's place) in which a new profile is built. It is
// removed when the object goes, unless it was swapped in.
class StagingFolder
{
public:
    // purpose: "restore" or "import". Throws std::system_error.
    StagingFolder(std::filesystem::path profileDir, std::string_view purpose);
    ~StagingFolder();
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;
    StagingFolder(StagingFolder&&) = delete;
    StagingFolder& operator=(StagingFolder&&) = delete;

    const std::filesystem::path& path() const { return m_path; }

    // Puts the complete staging folder in the profile's place: the profile
    // is renamed aside, the staging folder renamed in (it takes the old
    // profile's permissions), then the old profile is removed. Throws
    // std::system_error when the swap cannot be made; the profile is then as
    // it was. Returns the old profile's place when it could not be removed.
    std::optional<std::filesystem::path> swapIn();

private:
    std::filesystem::path m_profileDir;
    std::filesystem::path m_path;
    bool m_swapped = false;
};

} // namespace quor::core
