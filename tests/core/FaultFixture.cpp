/*
 * Implements the shared backup and restore fixture and the small file helpers the fault tests use.
 * SetUp creates the profile and output folders and sets the zip component's volume and browse
 * callbacks to refuse. backup and restore build the request for core::backupProfile and
 * core::restoreProfile around that same zip, so any callbacks a test adds, such as OnProgress,
 * apply to the run.
 */
#include "FaultFixture.h"

#include <algorithm>

#include <sys/stat.h>

#include "quor/archive/WideString.h"
#include "quor/core/Backup.h"
#include "quor/core/Restore.h"

namespace fs = std::filesystem;

namespace quor::test {

void ProfileRoads::SetUp()
{
    fs::create_directories(profile);
    fs::create_directories(out);
    // A missing volume or a damaged end is never asked for: nobody answers.
    zip.OnOpenVolume = [](std::wstring&, bool, bool& cancel) { cancel = true; };
    zip.OnBrowseForFile = [](const std::wstring&, std::wstring&) { return false; };
}

core::Outcome ProfileRoads::backup(const fs::path& archive,
                                   archive::TCompressStrength strength,
                                   const std::wstring& password,
                                   std::int64_t volumeSize)
{
    core::BackupRequest request;
    request.profileDir = profile;
    request.archivePath = archive;
    request.strength = strength;
    request.password = password;
    request.volumeSize = volumeSize;
    return core::backupProfile(zip, request);
}

core::Outcome
ProfileRoads::restore(const fs::path& archive, const fs::path& target, const std::wstring& password)
{
    return core::restoreProfile(zip, core::RestoreRequest{target, archive, password});
}

fs::path ProfileRoads::backupOrFail(const fs::path& archive,
                                    archive::TCompressStrength strength,
                                    const std::wstring& password,
                                    std::int64_t volumeSize)
{
    const auto outcome = backup(archive, strength, password, volumeSize);
    EXPECT_TRUE(outcome.succeeded()) << outcome.message();
    // Returns the name the zip component reports after the run, read through SZFileName, rather
    // than the path that was asked for.
    return archive::toPath(zip.SZFileName());
}

std::vector<std::string> hiddenNamesIn(const fs::path& folder)
{
    auto names = namesIn(folder);
    // Keeps only names that start with a dot. Empty names are dropped first, so front() is never
    // called on an empty string.
    std::erase_if(names,
                  [](const std::string& name) { return name.empty() || name.front() != '.'; });
    return names;
}

unsigned modeOf(const fs::path& p)
{
    struct stat st
    {};

    if (::lstat(p.c_str(), &st) != 0) {
        // A path that lstat cannot read, such as a missing one, gives 0.
        return 0;
    }
    // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type bits.
    return st.st_mode & 07777U;
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace quor::test
