/*
 * Implements list and test. Each reads an optional password file, opens an ArchiveSession with one
 * progress phase and hands its component to the core. On success, list prints one line per item
 * and a totals line; the session then maps the outcome to the exit code.
 */
#include "ArchiveSession.h"
#include "CommandLine.h"
#include "Commands.h"
#include "PasswordFile.h"
#include "quor/archive/WideString.h"
#include "quor/core/Restore.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <iostream>

namespace quor::cli {

namespace {

const CommandSyntax kListSyntax{"list",
                            {"ARCHIVE"},
                            {{"--password-file", true}},
                            "Usage: quor-backup list ARCHIVE [options]\n"
                            "\n"
                            "Shows the archive's items: modification time, kind (D for a folder),\n"
                            "size in bytes and name.\n"
                            "\n"
                            "Options:\n"
                            "  --password-file FILE  the archive's password is the first line of FILE\n"
                            "  -h, --help            show this text\n"};

const CommandSyntax kTestSyntax{"test",
                            {"ARCHIVE"},
                            {{"--password-file", true}},
                            "Usage: quor-backup test ARCHIVE [options]\n"
                            "\n"
                            "Reads every item of the archive and checks it; writes nothing. Exits\n"
                            "with 0 only when every item is sound.\n"
                            "\n"
                            "Options:\n"
                            "  --password-file FILE  the archive's password is the first line of FILE\n"
                            "  -h, --help            show this text\n"};

// The component's times are days since 1899-12-30, already in local time.
std::string formatTime(double days)
{
    // 25569 is the day count of 1970-01-01 on this scale. Subtracting it and multiplying by 86400
    // gives Unix seconds: 25569.5 becomes 43200, which is noon on 1970-01-01.
    constexpr double kUnixEpochDays = 25569.0;
    constexpr double kSecondsPerDay = 86400.0;
    const auto seconds = static_cast<std::time_t>(std::llround((days - kUnixEpochDays) * kSecondsPerDay));
    std::tm parts{};
    std::array<char, 32> text{};
    // gmtime_r is used rather than localtime_r because the value is already local; converting it
    // again would shift it by the time zone.
    if (::gmtime_r(&seconds, &parts) == nullptr ||
        std::strftime(text.data(), text.size(), "%Y-%m-%d %H:%M:%S", &parts) == 0) {
        // A blank field as wide as a formatted time keeps the columns aligned when the time can't
        // be converted.
        return "                   ";
    }
    return text.data();
}

void printItems(const std::vector<core::ArchiveItem>& items)
{
    std::uint64_t files = 0;
    std::uint64_t folders = 0;
    std::uint64_t total = 0;
    for (const auto& item : items) {
        std::array<char, 32> size{};
        // Sizes are right-aligned in 14 columns; a longer number widens only its own line.
        std::snprintf(size.data(), size.size(), "%14lld", static_cast<long long>(item.size));
        std::cout << formatTime(item.modified) << (item.isFolder ? "  D " : "  . ") << size.data() << "  "
                  << archive::toBytes(item.path) << "\n";
        (item.isFolder ? folders : files) += 1;
        total += static_cast<std::uint64_t>(item.size);
    }
    std::cout << files << " files, " << folders << " folders, " << total << " bytes\n";
}

} // namespace

int runListCommand(const Args& args)
{
    return runCommand(kListSyntax, args, [](const ParsedArgs& parsed) {
        const std::wstring password = passwordOption(parsed);
        ArchiveSession session({"Listing"});
        std::vector<core::ArchiveItem> items;
        const core::Outcome outcome = core::listArchive(session.zip(), parsed.operands[0], password, items);
        // Items are printed only on success, and before finish, so the listing comes ahead of any
        // message finish prints.
        if (outcome.succeeded()) {
            printItems(items);
        }
        return session.finish(outcome);
    });
}

int runTestCommand(const Args& args)
{
    return runCommand(kTestSyntax, args, [](const ParsedArgs& parsed) {
        const std::wstring password = passwordOption(parsed);
        ArchiveSession session({"Testing"});
        return session.finish(core::testArchive(session.zip(), parsed.operands[0], password));
    });
}

} // namespace quor::cli
