/*
 * Checks that isSourceBrowserRunning reads the profile's SingletonLock symlink, whose target joins
 * a host name and a process id with a dash. A link naming this host and this live test process
 * counts as running. A link naming another host, or no link at all, does not.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "TestSupport.h"
#include "quor/core/Import.h"
#include "quor/platform/Processes.h"

namespace fs = std::filesystem;
using quor::core::isSourceBrowserRunning;
using quor::test::TempDir;

namespace {

struct LockCase
{
    const char* name;
    // Called inside the test body, so the host name and pid are read when each case runs.
    std::string (*lockTarget)(); // empty: no lock
    bool running;
};

class SourceBrowserRunning : public ::testing::TestWithParam<LockCase>
{};

TEST_P(SourceBrowserRunning, FollowsTheProfileLock)
{
    TempDir tmp;
    const std::string target = GetParam().lockTarget();
    if (!target.empty()) {
        // The host and pid are carried by the link target, not by file contents. create_symlink
        // does not need the target to exist, so a plain text target works.
        fs::create_symlink(target, tmp / "SingletonLock");
    }
    EXPECT_EQ(isSourceBrowserRunning(tmp.path()), GetParam().running);
}

INSTANTIATE_TEST_SUITE_P(
    Table,
    SourceBrowserRunning,
    ::testing::Values(
        LockCase{"liveHere",
                 [] { return quor::platform::hostName() + "-" + std::to_string(getpid()); },
                 true},
        LockCase{
            "otherHost", [] { return "elsewhere.invalid-" + std::to_string(getpid()); }, false},
        LockCase{"noLock", [] { return std::string(); }, false}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
