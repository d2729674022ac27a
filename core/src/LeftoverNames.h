#pragma once

// The hidden names a run works under beside the profile and beside the
// archive. Each carries the process id, so that a later run can tell what a
// killed run left from what a run still going is using.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace quor::core {

// mkstemps/mkdtemp template of a pending archive: ".NAME.quor-PID-XXXXXX.partial"
// in the archive's folder. The component may turn ".partial" into ".exe" and
// append volume numbers; everything it writes keeps the prefix before ".partial".
std::filesystem::path pendingArchiveTemplate(const std::filesystem::path& finalName);
inline constexpr std::string_view kPendingArchiveSuffix = ".partial";

// mkdtemp template of a folder beside the profile: ".Profile.PURPOSE-PID-XXXXXX".
// Purposes: "restore" and "import" (staging), "old" (the profile set aside).
std::filesystem::path profileSideTemplate(const std::filesystem::path& profileDir, std::string_view purpose);

struct Leftover
{
    std::string purpose; // "restore", "import", "old"; empty for a pending archive
    pid_t pid = 0;
};

// What a name beside a profile of that name, or in an archive folder, was made for.
std::optional<Leftover> parsePendingArchiveName(const std::string& fileName);
std::optional<Leftover> parseProfileSideName(const std::string& profileName, const std::string& fileName);

} // namespace quor::core
