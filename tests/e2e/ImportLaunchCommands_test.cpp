/*
 * Runs the quor-backup command line as a child process for its import and launch commands and
 * checks the exit code and a piece of the output. Each table row names a prepare function that
 * builds a fake browser config folder or launcher script in a fresh temporary folder. runCommandIn
 * then points XDG_CONFIG_HOME at TMP/config and replaces TMP in the arguments before running. The
 * rows cover exit 0 on success, 1 when the browser is missing, and 2 for an unknown import source.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "TestSupport.h"
#include "quor/platform/Processes.h"

namespace fs = std::filesystem;
using quor::test::ProcessResult;
using quor::test::runProcess;
using quor::test::TempDir;
using quor::test::writeFile;

namespace {

struct CommandCase
{
    const char* name;
    void (*prepare)(const fs::path& tmp);
    std::vector<std::string> args; // "TMP" stands for the temporary folder
    int exitCode;
    const char* inOutput;
};

// quor-backup with the installed browsers' folder at TMP/config.
ProcessResult runCommandIn(const fs::path& tmp, std::vector<std::string> args)
{
    // env sets XDG_CONFIG_HOME for the child only, so the real user's browser folders are never
    // read.
    std::vector<std::string> argv{
        "env", "XDG_CONFIG_HOME=" + (tmp / "config").string(), QUOR_CLI_PATH};
    for (auto& arg : args) {
        // For example, "TMP/Profile" becomes <temporary folder>/Profile; substr(4) drops the
        // "TMP/" prefix.
        argv.push_back(arg == "TMP"              ? tmp.string()
                       : arg.starts_with("TMP/") ? (tmp / arg.substr(4)).string()
                                                 : arg);
    }
    return runProcess(argv);
}

class ImportLaunchCommands : public ::testing::TestWithParam<CommandCase>
{};

TEST_P(ImportLaunchCommands, ExitOnlyZeroOnSuccess)
{
    TempDir tmp;
    GetParam().prepare(tmp.path());

    const auto result = runCommandIn(tmp.path(), GetParam().args);

    EXPECT_EQ(result.exitCode, GetParam().exitCode) << result.output;
    // Only a substring has to appear, so the rest of the message may change freely.
    EXPECT_NE(result.output.find(GetParam().inOutput), std::string::npos) << result.output;
}

void chromiumInstalled(const fs::path& tmp)
{
    // A Default/History file is enough for the chromium row to import successfully.
    writeFile(tmp / "config" / "chromium" / "Default" / "History", "h");
}

void chromiumRunning(const fs::path& tmp)
{
    // The chromiumRunning row still expects exit 0, with a warning instead of a refusal.
    chromiumInstalled(tmp);
    // The test's own pid: a live process on this host, as a running browser's lock names it.
    fs::create_symlink(quor::platform::hostName() + "-" + std::to_string(getpid()),
                       tmp / "config" / "chromium" / "SingletonLock");
}

void nothingInstalled(const fs::path& tmp)
{
    // The config folder exists but holds no browser, so chrome is reported as not found.
    fs::create_directories(tmp / "config");
}

void fakeBrowser(const fs::path& tmp)
{
    // The script only has to be executable and exit; launch then reports Started.
    writeFile(tmp / "Quor" / "chrome", "#!/bin/sh\n");
    fs::permissions(tmp / "Quor" / "chrome", fs::perms::owner_all);
}

// launchBesideTheTool passes no folder, so the expected message names the Quor folder next to the
// tool itself.
INSTANTIATE_TEST_SUITE_P(
    Table,
    ImportLaunchCommands,
    ::testing::Values(
        CommandCase{"chromium",
                    chromiumInstalled,
                    {"import", "chromium", "TMP/Profile"},
                    0,
                    "Import complete!"},
        CommandCase{"chromiumRunning",
                    chromiumRunning,
                    {"import", "chromium", "TMP/Profile"},
                    0,
                    "warning: Chromium is running"},
        CommandCase{"chromeMissing",
                    nothingInstalled,
                    {"import", "chrome", "TMP/Profile"},
                    1,
                    "was not found at"},
        CommandCase{"unknownSource",
                    nothingInstalled,
                    {"import", "firefox", "TMP/Profile"},
                    2,
                    "chrome or chromium"},
        CommandCase{"launch", fakeBrowser, {"launch", "TMP"}, 0, "Started"},
        CommandCase{"launchMissingBrowser",
                    nothingInstalled,
                    {"launch", "TMP"},
                    1,
                    "Quor/chrome: No such file"},
        CommandCase{"launchBesideTheTool", nothingInstalled, {"launch"}, 1, "cli/Quor/chrome"}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
