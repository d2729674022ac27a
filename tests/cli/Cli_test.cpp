/*
 * Runs the quor-backup program as a child process and checks its exit codes, messages and effects
 * on disk. The Cli fixture builds a small profile with an incompressible History file, a cache
 * file, a Local State file and an empty folder, plus an out folder for archives. Tests back the
 * profile up, then list, test and restore it; read passwords from files; provoke failures; split
 * the archive into volumes; mimic a running browser; show progress on a terminal; and cancel with
 * SIGINT. Exit code 0 means success, 1 a failure with a reason, 2 a usage error, and 130 an
 * interrupted backup.
 */
#include "ProfileFixture.h"
#include "TestSupport.h"
#include "quor/platform/Processes.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace quor::test;

namespace {

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class Cli : public ::testing::Test
{
protected:
    void SetUp() override
    {
        writeFile(profile / "Default" / "History", incompressibleBytes(40000));
        writeFile(profile / "Default" / "Cache" / "data_1", "cached");
        writeFile(profile / "Local State", "{}");
        fs::create_directories(profile / "Default" / "Empty");
        fs::create_directory(out);
    }

    // Gives the path of relative inside this test's temporary folder, as a string.
    std::string path(const char* relative) const { return (dir / relative).string(); }

    TempDir dir;
    // Declared after dir, so dir is already set up when these paths are built from it.
    fs::path profile = dir / "Profile";
    fs::path out = dir / "out";
};

TEST_F(Cli, BacksUpListsTestsAndRestores)
{
    const auto backup = runCli({"backup", profile.string(), path("out/b.7z"), "--level", "9"});
    ASSERT_EQ(backup.exitCode, 0) << backup.output;
    EXPECT_TRUE(contains(backup.output, "Backup complete!")) << backup.output;
    // The output here is captured rather than shown on a terminal, and in that case no
    // carriage-return progress line may appear.
    EXPECT_FALSE(contains(backup.output, "\r")) << "no progress line when stderr is not a terminal";

    const auto list = runCli({"list", path("out/b.7z")});
    EXPECT_EQ(list.exitCode, 0) << list.output;
    // A listed line shows the size and then the path inside the profile; an empty folder is marked
    // D with size 0.
    EXPECT_TRUE(contains(list.output, "40000  Default/History")) << list.output;
    EXPECT_TRUE(contains(list.output, "D              0  Default/Empty")) << list.output;

    const auto test = runCli({"test", path("out/b.7z")});
    EXPECT_EQ(test.exitCode, 0) << test.output;
    EXPECT_TRUE(contains(test.output, "Everything is OK.")) << test.output;

    const auto restore = runCli({"restore", path("out/b.7z"), path("Restored")});
    ASSERT_EQ(restore.exitCode, 0) << restore.output;
    // The archive keeps times in 100 ns steps; the core tests compare times exactly.
    EXPECT_EQ(describeDifference(snapshotTree(profile, false), snapshotTree(dir / "Restored", false)), "");
}

TEST_F(Cli, PasswordComesFromTheFirstLineOfAFile)
{
    // Only the first line counts as the password, with its CR LF removed and its inner space kept,
    // as the 7z check below confirms.
    writeFile(dir / "pw", "s3cret pass\r\nsecond line\n");
    writeFile(dir / "wrong", "other\n");
    ASSERT_EQ(runCli({"backup", profile.string(), path("out/b.7z"), "--password-file", path("pw")}).exitCode, 0);

    EXPECT_EQ(run7z({"t", "-ps3cret pass", path("out/b.7z")}).exitCode, 0);
    // Without a password file, even list fails. A wrong password fails test, and both the
    // --password-file x and --password-file=x forms are accepted.
    EXPECT_EQ(runCli({"list", path("out/b.7z")}).exitCode, 1);
    EXPECT_EQ(runCli({"test", path("out/b.7z"), "--password-file", path("wrong")}).exitCode, 1);
    const auto listed = runCli({"list", path("out/b.7z"), "--password-file=" + path("pw")});
    EXPECT_EQ(listed.exitCode, 0) << listed.output;
    EXPECT_TRUE(contains(listed.output, "Default/History"));
}

TEST_F(Cli, FailuresSayWhyWithExitCode1)
{
    writeFile(dir / "empty-pw", "\n");
    writeFile(dir / "damaged.7z", "not an archive");
    // A good archive is made first, so the out folder can be checked for leftovers from the
    // failing backups.
    ASSERT_EQ(runCli({"backup", profile.string(), path("out/b.7z")}).exitCode, 0);
    writeFile(dir / "Current" / "History", "now");
    // Current is snapshotted here so the end of the test can show that the failed restores left it
    // as it was.
    const auto before = snapshotTree(dir / "Current");

    struct Failure
    {
        std::vector<std::string> args;
        std::string says;
    };
    const std::vector<Failure> failures{
        {{"backup", path("missing"), path("out/x.7z")}, "does not exist"},
        {{"backup", profile.string(), path("nowhere/x.7z")}, "does not exist"},
        {{"backup", profile.string(), path("out/x.7z"), "--password-file", path("no-such-file")}, "password file"},
        {{"backup", profile.string(), path("out/x.7z"), "--password-file", path("empty-pw")}, "is empty"},
        {{"test", path("damaged.7z")}, "not a 7z archive"},
        {{"list", path("no-such.7z")}, "does not exist"},
        {{"restore", path("damaged.7z"), path("Current")}, "The profile was not changed."},
        {{"restore", path("out/b.7z"), path("Current"), "--password-file", path("empty-pw")}, "is empty"},
    };
    for (const auto& failure : failures) {
        const auto result = runCli(failure.args);
        EXPECT_EQ(result.exitCode, 1) << failure.args[0] << " " << failure.args[1] << "\n" << result.output;
        EXPECT_TRUE(contains(result.output, "quor-backup: ")) << result.output;
        EXPECT_TRUE(contains(result.output, failure.says)) << result.output;
    }
    // No failed backup left an archive or a partial file beside b.7z.
    EXPECT_EQ(namesIn(out), std::vector<std::string>{"b.7z"});
    EXPECT_EQ(describeDifference(before, snapshotTree(dir / "Current")), "");
}

TEST_F(Cli, MissingVolumeFailsWithoutAsking)
{
    // 40000 incompressible bytes stored at level 0 in 10k volumes need at least four volumes, and
    // the next line checks .004.
    ASSERT_EQ(runCli({"backup", profile.string(), path("out/b.7z"), "--level", "0", "--volume-size", "10k"}).exitCode,
              0);
    EXPECT_TRUE(fs::exists(out / "b.7z.004"));
    fs::remove(out / "b.7z.002");

    // The program must not ask for the missing volume. It must fail, name .002 and create no
    // Restored folder.
    const auto restore = runCli({"restore", path("out/b.7z.001"), path("Restored")});

    EXPECT_EQ(restore.exitCode, 1) << restore.output;
    EXPECT_TRUE(contains(restore.output, "b.7z.002 is missing")) << restore.output;
    EXPECT_FALSE(fs::exists(dir / "Restored"));
}

TEST_F(Cli, WarnsWhenTheBrowserRunsOnTheProfile)
{
    // The lock points to this host and the pid of the running test process, so the program sees
    // the profile as in use.
    fs::create_symlink(quor::platform::hostName() + "-" + std::to_string(::getpid()), profile / "SingletonLock");

    const auto backup = runCli({"backup", profile.string(), path("out/b.7z")});

    EXPECT_EQ(backup.exitCode, 0) << backup.output;
    EXPECT_TRUE(contains(backup.output, "warning: the browser is running")) << backup.output;
    // The lock link itself is left out of the archive.
    EXPECT_FALSE(contains(run7z({"l", path("out/b.7z")}).output, "SingletonLock"));
}

TEST_F(Cli, ShowsProgressOnATerminal)
{
    const auto command = std::string(QUOR_CLI_PATH) + " backup " + profile.string() + " " + path("out/b.7z");
    // script runs the command under a pseudo-terminal, with its typescript going to /dev/null, so
    // the program's output goes to a terminal and progress is printed.
    const auto result = runProcess({"script", "-qec", command, "/dev/null"});

    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_TRUE(contains(result.output, "Backing up  100%")) << result.output;
    EXPECT_TRUE(contains(result.output, "Testing  100%")) << result.output;
}

TEST_F(Cli, CtrlCCancelsAndKeepsTheOlderArchive)
{
    // 24 MiB of incompressible data at level 9 keeps the backup busy long enough to interrupt it.
    writeFile(profile / "Default" / "big", incompressibleBytes(24U << 20U));
    writeFile(out / "b.7z", "the older archive");
    const pid_t child = ::fork();
    if (child == 0) {
        // In the child, all output is discarded and the program is run in place; 127 is the exit
        // code if exec fails.
        const int devNull = ::open("/dev/null", O_WRONLY);
        ::dup2(devNull, STDOUT_FILENO);
        ::dup2(devNull, STDERR_FILENO);
        ::execl(QUOR_CLI_PATH, QUOR_CLI_PATH, "backup", profile.c_str(), (out / "b.7z").c_str(), "--level", "9", nullptr);
        ::_exit(127);
    }
    // The pending archive appears once the signal handler is in place.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Two names in out means a second file has appeared beside the older b.7z. The 20-second
    // deadline stops a stalled child from hanging the test, and SIGINT is sent either way.
    while (namesIn(out).size() < 2 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(child, SIGINT);
    int status = 0;
    ::waitpid(child, &status, 0);

    ASSERT_TRUE(WIFEXITED(status));
    // 130 is 128 plus the number of SIGINT, the usual code for a process stopped by that signal.
    EXPECT_EQ(WEXITSTATUS(status), 130);
    // Cancelling removed the second file and left the older archive as it was.
    EXPECT_EQ(namesIn(out), std::vector<std::string>{"b.7z"});
    EXPECT_EQ(readFile(out / "b.7z"), "the older archive");
}

struct UsageCase
{
    const char* name;
    std::vector<std::string> args;
    // 0 when help is asked for, even alongside other arguments, and 2 for any misuse.
    int exitCode;
};

class CliUsage : public ::testing::TestWithParam<UsageCase>
{
};

TEST_P(CliUsage, PrintsTheUsage)
{
    const auto result = runCli(GetParam().args);

    EXPECT_EQ(result.exitCode, GetParam().exitCode) << result.output;
    // The usage text is printed both for help and for every misuse.
    EXPECT_TRUE(contains(result.output, "Usage: quor-backup")) << result.output;
}

INSTANTIATE_TEST_SUITE_P(
    Table,
    CliUsage,
    ::testing::Values(UsageCase{"help", {"--help"}, 0},
                      UsageCase{"help_word", {"help"}, 0},
                      UsageCase{"backup_help", {"backup", "--help"}, 0},
                      UsageCase{"restore_help", {"restore", "-h"}, 0},
                      UsageCase{"list_help", {"list", "--help"}, 0},
                      UsageCase{"test_help", {"test", "x", "--help"}, 0},
                      UsageCase{"no_arguments", {}, 2},
                      UsageCase{"unknown_command", {"frobnicate"}, 2},
                      UsageCase{"backup_without_archive", {"backup", "P"}, 2},
                      UsageCase{"backup_extra_argument", {"backup", "P", "A", "B"}, 2},
                      UsageCase{"level_not_offered", {"backup", "P", "A", "--level", "2"}, 2},
                      UsageCase{"level_without_value", {"backup", "P", "A", "--level"}, 2},
                      UsageCase{"volume_size_zero", {"backup", "P", "A", "--volume-size", "0"}, 2},
                      UsageCase{"volume_size_bad_unit", {"backup", "P", "A", "--volume-size", "5x"}, 2},
                      UsageCase{"volume_size_overflow", {"backup", "P", "A", "--volume-size", "99999999999g"}, 2},
                      UsageCase{"flag_with_value", {"backup", "P", "A", "--sfx=yes"}, 2},
                      UsageCase{"unknown_option", {"backup", "P", "A", "--password", "x"}, 2},
                      UsageCase{"restore_one_argument", {"restore", "A"}, 2},
                      UsageCase{"list_without_archive", {"list"}, 2},
                      UsageCase{"test_two_archives", {"test", "a", "b"}, 2}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
