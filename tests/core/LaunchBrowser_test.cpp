/*
 * Builds a program folder under a temp dir, with a shell script at the browser executable path
 * that records its arguments. The tests compare the list launchArguments builds with the expected
 * one. They check that launchBrowser hands exactly that list to the started process. They also
 * check that a missing executable fails with a message naming both its path and the system error.
 */
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "quor/core/Launch.h"

namespace fs = std::filesystem;
using quor::core::kFixedUserAgent;
using quor::core::launchArguments;
using quor::core::launchBrowser;
using quor::core::ProgramLayout;
using quor::test::readFile;
using quor::test::TempDir;
using quor::test::writeFile;

namespace {

// A program folder with a space in its name and a Quor/chrome that writes its
// arguments, NUL-separated, to a file beside itself.
class LaunchBrowser : public ::testing::Test
{
protected:
    LaunchBrowser()
        : m_layout(m_tmp / "Quor Portable")
    {
        // printf writes each argument followed by a NUL. Writing to .tmp and then renaming makes
        // the .args file appear only once it is complete, so the poller never reads a partial
        // list.
        writeFile(m_layout.browserExecutable(),
                  "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.args\"\n");
        fs::permissions(m_layout.browserExecutable(), fs::perms::owner_all);
    }

    // Polls every 20 ms for up to 10 s, since the started process writes its report on its own
    // schedule. If no report appears, it returns text that cannot equal any NUL-joined argument
    // list.
    std::string waitForArguments() const
    {
        const fs::path report = m_layout.browserExecutable().string() + ".args";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!fs::exists(report) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return fs::exists(report) ? readFile(report) : "(the browser did not start)";
    }

    TempDir m_tmp;
    ProgramLayout m_layout;
};

TEST_F(LaunchBrowser, BuildsTheFixedUserAgentThenTheProfileUnquoted)
{
    // The profile path contains a space yet must stay one argument, with no added quotes.
    const std::vector<std::string> expected{
        "--user-agent=Mozilla/5.0 (Windows NT 6.1; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) "
        "Chrome/38.0.2125.101 Safari/537.36",
        "-user-data-dir=" + (m_tmp / "Quor Portable" / "Profile").string()};
    EXPECT_EQ(launchArguments(m_layout), expected);
}

TEST_F(LaunchBrowser, StartsQuorChromeWithExactlyThoseArguments)
{
    const auto outcome = launchBrowser(m_layout);

    ASSERT_TRUE(outcome.succeeded()) << outcome.message();
    std::string expected;
    for (const auto& argument : launchArguments(m_layout)) {
        // Rebuilds the form the script writes, with one NUL after each argument, including the
        // last.
        expected += argument + '\0';
    }
    EXPECT_EQ(waitForArguments(), expected);
}

TEST_F(LaunchBrowser, ReportsAMissingBrowserByItsPath)
{
    fs::remove(m_layout.browserExecutable());

    const auto outcome = launchBrowser(m_layout);

    EXPECT_EQ(outcome.status(), quor::core::Outcome::Status::Failed);
    // Both the executable's path and the system's "no such file" text must appear in the message.
    EXPECT_NE(outcome.message().find(m_layout.browserExecutable().string()), std::string::npos)
        << outcome.message();
    EXPECT_NE(outcome.message().find("No such file"), std::string::npos) << outcome.message();
}

} // namespace
