/*
 * Builds and parses the hidden working names a run uses beside an archive and beside a profile.
 * Both templates put the current process id before a six-character field that mkstemps or mkdtemp
 * fills in. The parsers recover that id, plus the purpose for profile-side names, and reject any
 * name whose id is zero or does not fit in 32 bits.
 */
#include "LeftoverNames.h"

#include <regex>
#include <unistd.h>

namespace quor::core {

namespace {

std::string pidText()
{
    return std::to_string(::getpid());
}

// std::stol throws on digit strings beyond long's range; those strings, and values outside
// 1..INT32_MAX, yield no id.
std::optional<pid_t> parsePid(const std::string& digits)
{
    try {
        const long value = std::stol(digits);
        if (value > 0 && value <= INT32_MAX) {
            return static_cast<pid_t>(value);
        }
    } catch (const std::exception&) {
        // too long to be a process id: not one of ours
    }
    return std::nullopt;
}

} // namespace

std::filesystem::path pendingArchiveTemplate(const std::filesystem::path& finalName)
{
    // Example: final name /b/Backup.7z in process 4242 gives
    // /b/.Backup.7z.quor-4242-XXXXXX.partial, and mkstemps replaces the six X's.
    const auto name = "." + finalName.filename().string() + ".quor-" + pidText() + "-XXXXXX" +
                      std::string(kPendingArchiveSuffix);
    return finalName.parent_path() / name;
}

std::filesystem::path profileSideTemplate(const std::filesystem::path& profileDir, std::string_view purpose)
{
    const auto name = "." + profileDir.filename().string() + "." + std::string(purpose) + "-" + pidText() + "-XXXXXX";
    return profileDir.parent_path() / name;
}

std::optional<Leftover> parsePendingArchiveName(const std::string& fileName)
{
    // Accepts the ".partial" name and its ".exe" form, either one optionally followed by a numeric
    // volume suffix such as ".001".
    static const std::regex kPattern(R"(^\..+\.quor-([0-9]+)-[A-Za-z0-9]{6}\.(partial|exe)(\.[0-9]+)?$)");
    std::smatch m;
    if (!std::regex_match(fileName, m, kPattern)) {
        return std::nullopt;
    }
    const auto pid = parsePid(m[1]);
    if (!pid) {
        return std::nullopt;
    }
    return Leftover{"", *pid};
}

std::optional<Leftover> parseProfileSideName(const std::string& profileName, const std::string& fileName)
{
    const std::string prefix = "." + profileName + ".";
    // Something must follow the prefix, and the prefix must match exactly before the rest is
    // tested.
    if (fileName.size() <= prefix.size() || fileName.compare(0, prefix.size(), prefix) != 0) {
        return std::nullopt;
    }
    static const std::regex kPattern(R"(^(restore|import|old)-([0-9]+)-[A-Za-z0-9]{6}$)");
    std::smatch m;
    const std::string rest = fileName.substr(prefix.size());
    if (!std::regex_match(rest, m, kPattern)) {
        return std::nullopt;
    }
    const auto pid = parsePid(m[2]);
    if (!pid) {
        return std::nullopt;
    }
    return Leftover{m[1], *pid};
}

} // namespace quor::core
