/*
 * Tests how a profile's SingletonLock symlink is read. Its target text is split into a host and a
 * pid. isProfileInUse counts the profile as in use only when that host is this machine and that
 * pid is a live process. A plain file, or no lock at all, counts as no lock.
 */
#include <filesystem>
#include <optional>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestSupport.h"
#include "quor/platform/Processes.h"

namespace fs = std::filesystem;
using quor::platform::hostName;
using quor::platform::isProfileInUse;
using quor::platform::readProfileLock;
using quor::test::TempDir;

namespace {

struct LockCase
{
    const char* name;
    const char* target;
    std::optional<std::string> host; // nullopt: no lock read
    pid_t pid;
};

class ProfileLockTarget : public ::testing::TestWithParam<LockCase>
{};

TEST_P(ProfileLockTarget, ParsesHostAndPid)
{
    const auto& row = GetParam();
    TempDir profile;
    // Only the link's target text is parsed; nothing exists at the target.
    fs::create_symlink(row.target, profile / "SingletonLock");
    const auto lock = readProfileLock(profile.path());
    ASSERT_EQ(lock.has_value(), row.host.has_value());
    if (lock) {
        EXPECT_EQ(lock->host, *row.host);
        EXPECT_EQ(lock->pid, row.pid);
    }
}

// The split is at the last dash, so "my-box-7-99" gives host "my-box-7" and pid 99. An empty host,
// an empty or non-numeric pid, or pid 0 gives no lock.
INSTANTIATE_TEST_SUITE_P(
    Table,
    ProfileLockTarget,
    ::testing::Values(LockCase{"plain", "laptop-1234", "laptop", 1234},
                      LockCase{"dashes_in_host", "my-box-7-99", "my-box-7", 99},
                      LockCase{"no_dash", "laptop", std::nullopt, 0},
                      LockCase{"no_pid", "laptop-", std::nullopt, 0},
                      LockCase{"pid_not_a_number", "laptop-12a", std::nullopt, 0},
                      LockCase{"no_host", "-12", std::nullopt, 0},
                      LockCase{"zero_pid", "laptop-0", std::nullopt, 0}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ProfileLock, MissingOrPlainFileIsNoLock)
{
    TempDir profile;
    EXPECT_FALSE(readProfileLock(profile.path()));
    // A regular file with lock-like content is still not read as a lock.
    quor::test::writeFile(profile / "SingletonLock", "laptop-12");
    EXPECT_FALSE(readProfileLock(profile.path()));
    EXPECT_FALSE(isProfileInUse(profile / "missing"));
}

pid_t endedProcessId()
{
    // The child exits at once and is reaped, so afterwards its pid names no running process unless
    // the pid is reused.
    const pid_t pid = fork();
    if (pid == 0) {
        _exit(0);
    }
    waitpid(pid, nullptr, 0);
    return pid;
}

struct InUseCase
{
    const char* name;
    bool thisHost;
    bool liveProcess;
    bool inUse;
};

class ProfileInUse : public ::testing::TestWithParam<InUseCase>
{};

TEST_P(ProfileInUse, NeedsThisHostAndALiveProcess)
{
    const auto& row = GetParam();
    TempDir profile;
    // Appending a suffix guarantees a host name that differs from this machine's.
    const std::string host = row.thisHost ? hostName() : hostName() + "-elsewhere.example";
    const pid_t pid = row.liveProcess ? getpid() : endedProcessId();
    fs::create_symlink(host + "-" + std::to_string(pid), profile / "SingletonLock");
    EXPECT_EQ(isProfileInUse(profile.path()), row.inUse);
}

INSTANTIATE_TEST_SUITE_P(Table,
                         ProfileInUse,
                         ::testing::Values(InUseCase{"live_here", true, true, true},
                                           InUseCase{"ended_here", true, false, false},
                                           InUseCase{"other_host", false, true, false}),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
