/*
 * Implements backup and restore. Each command reads its arguments through runCommand, fills a core
 * request, and opens an ArchiveSession whose phase labels match the core's passes over the data.
 * It warns when the browser uses the profile, then hands the session's component to the core.
 * Level and volume-size text are parsed before the session exists, so a bad value ends with the
 * usage before the engine is loaded.
 */
#include "ArchiveSession.h"
#include "CommandLine.h"
#include "Commands.h"
#include "PasswordFile.h"
#include "quor/archive/WideString.h"
#include "quor/core/Backup.h"
#include "quor/core/Restore.h"
#include "quor/platform/Processes.h"

#include <charconv>
#include <iostream>
#include <limits>
#include <map>

namespace quor::cli {

namespace {

// Level 1 is the engine's fastest setting with a 64 KiB dictionary (2^16).
constexpr std::uint8_t kLevel1Dictionary = 16;

const CommandSyntax kBackupSyntax{
    "backup",
    {"PROFILE_DIR", "ARCHIVE"},
    {{"--level", true}, {"--purge-cache", false}, {"--volume-size", true}, {"--sfx", false}, {"--password-file", true}},
    "Usage: quor-backup backup PROFILE_DIR ARCHIVE [options]\n"
    "\n"
    "Packs the profile folder into a 7z archive. The archive is written under a\n"
    "hidden temporary name, tested, and only then renamed to ARCHIVE, so an older\n"
    "archive of that name survives a failed or cancelled backup. It is readable by\n"
    "its owner only.\n"
    "\n"
    "Options:\n"
    "  --level N             compression level: 0 (store), 1 (fastest, small\n"
    "                        dictionary), 3 (fast), 5 (normal, the default),\n"
    "                        7 (maximum), 9 (ultra)\n"
    "  --purge-cache         empty the browser's cache folders first\n"
    "  --volume-size SIZE    split into volumes of SIZE bytes (suffix k, m or g\n"
    "                        for KiB, MiB, GiB): ARCHIVE.001, ARCHIVE.002, ...\n"
    "  --sfx                 make a self-extracting archive (the name gets .exe;\n"
    "                        volumes are then at least the self-extractor's\n"
    "                        size, about 490 KiB)\n"
    "  --password-file FILE  encrypt data and names with the first line of FILE\n"
    "  -h, --help            show this text\n"};

const CommandSyntax kRestoreSyntax{
    "restore",
    {"ARCHIVE", "PROFILE_DIR"},
    {{"--password-file", true}},
    "Usage: quor-backup restore ARCHIVE PROFILE_DIR [options]\n"
    "\n"
    "Replaces the profile folder with the archive's contents. The archive is\n"
    "unpacked beside the profile first; the profile is replaced only when every\n"
    "item came out sound, otherwise it stays exactly as it was. For a split\n"
    "archive give its first volume (ARCHIVE.001).\n"
    "\n"
    "Options:\n"
    "  --password-file FILE  the archive's password is the first line of FILE\n"
    "  -h, --help            show this text\n"};

// A user-facing level becomes a strength plus a dictionary exponent. Levels 1 and 3 share FAST and
// differ only in the dictionary.
struct Level
{
    archive::TCompressStrength strength;
    std::uint8_t dictionary; // 0: the engine's choice for the strength
};

Level parseLevel(const std::string& text)
{
    using archive::TCompressStrength;
    // Levels 2, 4, 6 and 8 are not listed, so they are rejected like any other text.
    static const std::map<std::string, Level> kLevels{
        {"0", {TCompressStrength::SAVE, 0}},
        {"1", {TCompressStrength::FAST, kLevel1Dictionary}},
        {"3", {TCompressStrength::FAST, 0}},
        {"5", {TCompressStrength::NORMAL, 0}},
        {"7", {TCompressStrength::MAXIMUM, 0}},
        {"9", {TCompressStrength::ULTRA, 0}},
    };
    const auto it = kLevels.find(text);
    if (it == kLevels.end()) {
        throw UsageError("--level must be 0, 1, 3, 5, 7 or 9, not \"" + text + "\"");
    }
    return it->second;
}

// Reads a decimal count with at most one unit letter: "700m" gives 700 << 20 = 734003200 bytes.
// Zero, a sign, spaces, fractions or two letters are refused.
std::int64_t parseVolumeSize(const std::string& text)
{
    static const std::map<char, unsigned> kUnitShift{{'k', 10}, {'K', 10}, {'m', 20}, {'M', 20}, {'g', 30}, {'G', 30}};
    std::uint64_t number = 0;
    const char* const end = text.data() + text.size();
    const auto [rest, error] = std::from_chars(text.data(), end, number);
    // This is also false when the digits exceed the uint64 range, because from_chars then reports
    // result_out_of_range.
    bool valid = error == std::errc() && number > 0;
    unsigned shift = 0;
    if (valid && rest != end) {
        const auto unit = kUnitShift.find(*rest);
        valid = rest + 1 == end && unit != kUnitShift.end();
        shift = valid ? unit->second : 0;
    }
    // The bound is INT64_MAX shifted right by the unit, so the left shift below stays within
    // int64. With g, the largest accepted count is 8589934591.
    if (!valid || number > (static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) >> shift)) {
        throw UsageError("--volume-size must be a positive number of bytes, optionally followed by k, m or g, not \"" +
                         text + "\"");
    }
    return static_cast<std::int64_t>(number << shift);
}

} // namespace

int runBackupCommand(const Args& args)
{
    return runCommand(kBackupSyntax, args, [](const ParsedArgs& parsed) {
        core::BackupRequest request;
        request.profileDir = parsed.operands[0];
        request.archivePath = parsed.operands[1];
        // Level 5 is used when --level is absent. The dictionary is not part of the request; it
        // goes to the component once the session exists.
        const Level level = parseLevel(parsed.value("--level").value_or("5"));
        request.strength = level.strength;
        request.purgeCache = parsed.has("--purge-cache");
        if (const auto size = parsed.value("--volume-size")) {
            request.volumeSize = parseVolumeSize(*size);
        }
        request.sfx = parsed.has("--sfx");
        request.password = passwordOption(parsed);

        // There are two labels because a backup makes two passes: packing, then testing the
        // written archive.
        ArchiveSession session({"Backing up", "Testing"});
        // This is called for every level, so level 1 gets its 2^16 dictionary and all other levels
        // pass 0.
        session.zip().SetLZMAStrength(level.dictionary);
        // This is only a warning; the backup still runs on a profile in use.
        if (platform::isProfileInUse(request.profileDir)) {
            printWarning("the browser is running on this profile; files it is writing may be saved half-written. "
                         "Close the browser for a reliable backup.");
        }
        const core::Outcome outcome = core::backupProfile(session.zip(), request);
        const int code = session.finish(outcome);
        if (outcome.succeeded()) {
            // The name is read back from the component, because with --sfx the written name ends
            // in .exe rather than matching ARCHIVE as typed.
            std::cout << "Archive: " << archive::toBytes(session.zip().SZFileName()) << "\n";
        }
        return code;
    });
}

int runRestoreCommand(const Args& args)
{
    return runCommand(kRestoreSyntax, args, [](const ParsedArgs& parsed) {
        core::RestoreRequest request;
        request.archivePath = parsed.operands[0];
        request.profileDir = parsed.operands[1];
        request.password = passwordOption(parsed);

        ArchiveSession session({"Restoring"});
        // Unlike backup, the warning says later writes will be lost, since the profile folder is
        // replaced.
        if (platform::isProfileInUse(request.profileDir)) {
            printWarning("the browser is running on this profile; what it writes from now on will be lost. "
                         "Close the browser before restoring.");
        }
        return session.finish(core::restoreProfile(session.zip(), request));
    });
}

} // namespace quor::cli
