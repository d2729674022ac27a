/*
 * Runs a reporting shell script through spawnDetached and reads back what it writes about itself.
 * The tests check that arguments arrive byte for byte, that the child gets its own session and
 * working folder, and that a stray inheritable descriptor is not passed on. A start failure must
 * throw std::system_error naming both the program and the reason.
 */
#include <chrono>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "TestSupport.h"
#include "quor/platform/Spawn.h"

namespace fs = std::filesystem;
using quor::platform::spawnDetached;
using quor::test::readFile;
using quor::test::TempDir;
using quor::test::writeFile;

namespace {

// Waits (at most ten seconds) until the spawned script has written its report.
std::string waitForFile(const fs::path& p)
{
    // Polls every 20 ms. A missing report gives "(no report)", so the line-count assertion fails
    // with that text instead of the test hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(p) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return fs::exists(p) ? readFile(p) : std::string("(no report)");
}

// A script that reports its arguments (NUL-separated), pid, session, folder,
// and whether descriptor 50 reached it, then renames the report into place.
fs::path writeReportingScript(const fs::path& dir, const fs::path& report)
{
    // The report path sits inside single quotes. The arguments are written first and the report is
    // renamed into place last, so once the report exists both files are complete. Field 6 of
    // /proc/pid/stat is the session id.
    const fs::path script = dir / "reporter.sh";
    writeFile(script,
              "#!/bin/sh\n"
              "out='" +
                  report.string() +
                  "'\n"
                  "printf '%s\\0' \"$@\" > \"$out.args\"\n"
                  "{ echo $$; cut -d' ' -f6 /proc/$$/stat; pwd; [ -e /proc/$$/fd/50 ] && echo fd50 "
                  "|| echo no-fd50; } > \"$out.tmp\"\n"
                  "mv \"$out.tmp\" \"$out\"\n");
    fs::permissions(script, fs::perms::owner_all);
    return script;
}

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST(SpawnDetached, PassesEachArgumentUnchangedInItsOwnSession)
{
    TempDir tmp;
    const fs::path report = tmp / "report";
    const auto script = writeReportingScript(tmp.path(), report);
    fs::create_directories(tmp / "work dir");
    // Quotes, $HOME, backticks, a backslash, %u, an empty string, spaces and a newline would all
    // change under any shell parsing or splitting.
    const std::vector<std::string> args{
        "--user-agent=a \"b\" $HOME `id` \\ %u", "", "two words", "é\nnext"};
    // A descriptor without close-on-exec, as a careless library might leave.
    ASSERT_EQ(dup2(STDERR_FILENO, 50), 50);

    const pid_t pid = spawnDetached(script, args, tmp / "work dir");
    // Descriptor 50 is still open during the spawn, so the no-fd50 line tests the spawn itself.
    close(50);

    const auto lines = splitLines(waitForFile(report));
    ASSERT_EQ(lines.size(), 4U);
    EXPECT_EQ(lines[0], std::to_string(pid));
    // A session id that differs from the test's own shows the child began a new session.
    EXPECT_NE(lines[1], std::to_string(getsid(0)));
    EXPECT_EQ(lines[2], (tmp / "work dir").string());
    EXPECT_EQ(lines[3], "no-fd50");
    std::string expectedArgs;
    for (const auto& a : args) {
        expectedArgs += a + '\0';
    }
    EXPECT_EQ(readFile(report.string() + ".args"), expectedArgs);
}

TEST(SpawnDetached, KeepsTheCurrentFolderWithoutAWorkingFolder)
{
    TempDir tmp;
    const fs::path report = tmp / "report";
    // Spawns with no arguments and no working folder.
    spawnDetached(writeReportingScript(tmp.path(), report), {});

    const auto lines = splitLines(waitForFile(report));
    ASSERT_EQ(lines.size(), 4U);
    EXPECT_EQ(lines[2], fs::current_path().string());
}

struct StartFailure
{
    const char* name;
    const char* program;  // relative to the temporary folder
    const char* workDir;  // relative to the temporary folder, "" for none
    const char* expected; // in the message
};

class SpawnDetachedFailure : public ::testing::TestWithParam<StartFailure>
{};

TEST_P(SpawnDetachedFailure, ThrowsAMessageNamingTheProgram)
{
    TempDir tmp;
    writeFile(tmp / "not-executable", "#!/bin/sh\n");
    fs::permissions(tmp / "not-executable", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_directories(tmp / "a folder");
    writeFile(tmp / "script", "#!/bin/sh\n");
    fs::permissions(tmp / "script", fs::perms::owner_all);
    const fs::path program = tmp / GetParam().program;
    // An empty workDir field becomes an empty path, meaning no working folder.
    const fs::path workDir = *GetParam().workDir != '\0' ? tmp / GetParam().workDir : fs::path{};

    try {
        spawnDetached(program, {"x"}, workDir);
        // Reaching this line means nothing was thrown.
        FAIL() << "started " << program;
    } catch (const std::system_error& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find(program.string()), std::string::npos) << message;
        EXPECT_NE(message.find(GetParam().expected), std::string::npos) << message;
    }
}

// A missing program must report "No such file or directory", and a non-executable file or a folder
// must report "Permission denied". A missing working folder must be named in the message.
INSTANTIATE_TEST_SUITE_P(
    Table,
    SpawnDetachedFailure,
    ::testing::Values(StartFailure{"missing", "Quor/chrome", "", "No such file or directory"},
                      StartFailure{"notExecutable", "not-executable", "", "Permission denied"},
                      StartFailure{"folder", "a folder", "", "Permission denied"},
                      StartFailure{"missingWorkDir", "script", "gone", "gone"}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
