/*
 * Exercises cleanUpInterruptedRuns, which looks beside a profile folder for leftovers named with a
 * purpose and a process id. Each test builds a layout in a temp dir next to "Profile", runs the
 * cleanup once, then compares the folder listing and file contents. Leftovers of a dead pid are
 * removed. A set-aside "old" copy is moved back when no profile exists and deleted once one is in
 * place. Leftovers named with the live test process, and names without a numeric pid, are kept.
 */
#include "ProfileFixture.h"
#include "TestSupport.h"
#include "quor/core/Restore.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;
using quor::core::cleanUpInterruptedRuns;
using namespace quor::test;

namespace {

class InterruptedRuns : public ::testing::Test
{
protected:
    // Builds the staging name pattern with a fixed suffix; for example, purpose "restore" with pid
    // 4242 gives ".Profile.restore-4242-Ab12Cd".
    std::string leftover(const std::string& purpose, pid_t pid) const
    {
        return ".Profile." + purpose + "-" + std::to_string(pid) + "-Ab12Cd";
    }

    TempDir dir;
    fs::path profile = dir / "Profile";
    // Used as the pid of a killed run in every leftover name these tests build.
    pid_t dead = deadProcessId();
};

TEST_F(InterruptedRuns, RemovesStagingFoldersOfKilledRunsEvenWithReadOnlyFolders)
{
    writeFile(profile / "Default" / "History", "kept");
    writeFile(dir / leftover("restore", dead) / "Default" / "History", "half");
    writeFile(dir / leftover("import", dead) / "locked" / "f", "half");
    // Leaves the nested folder without write permission, so its contents cannot be removed as is;
    // the cleanup is still expected to remove it.
    fs::permissions(dir / leftover("import", dead) / "locked", fs::perms::owner_read | fs::perms::owner_exec);

    const auto removed = cleanUpInterruptedRuns(profile);

    // Both dead leftovers are reported, and the real profile keeps its content.
    EXPECT_EQ(removed.size(), 2U);
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"Profile"});
    EXPECT_EQ(readFile(profile / "Default" / "History"), "kept");
}

TEST_F(InterruptedRuns, KeepsWhatARunStillGoingUses)
{
    fs::create_directories(profile);
    // Named with this test's own pid, so they count as belonging to a run still going and must
    // survive.
    fs::create_directories(dir / leftover("restore", ::getpid()));
    fs::create_directories(dir / leftover("old", ::getpid()));

    EXPECT_TRUE(cleanUpInterruptedRuns(profile).empty());
    // The profile plus the two live leftovers.
    EXPECT_EQ(namesIn(dir.path()).size(), 3U);
}

TEST_F(InterruptedRuns, PutsTheSetAsideProfileBackWhenKilledBetweenTheRenames)
{
    // No "Profile" exists here, which is the state between setting the old profile aside and
    // moving the restored one in.
    writeFile(dir / leftover("old", dead) / "Default" / "History", "the user's history");
    writeFile(dir / leftover("restore", dead) / "Default" / "History", "the new one, not yet in place");

    (void)cleanUpInterruptedRuns(profile);

    // The set-aside copy is put back and the unfinished restore is discarded, so the user keeps
    // the history they had.
    EXPECT_EQ(readFile(profile / "Default" / "History"), "the user's history");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"Profile"});
}

TEST_F(InterruptedRuns, RemovesTheSetAsideProfileOnceTheNewOneIsInPlace)
{
    writeFile(profile / "Default" / "History", "restored");
    // A profile is in place, so the set-aside copy is now only a leftover.
    writeFile(dir / leftover("old", dead) / "Default" / "History", "replaced");

    (void)cleanUpInterruptedRuns(profile);

    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"Profile"});
    EXPECT_EQ(readFile(profile / "Default" / "History"), "restored");
}

TEST_F(InterruptedRuns, RemovesPendingArchivesOfKilledBackupsBesideTheProfile)
{
    fs::create_directories(profile);
    // The pending-archive pattern is a dot, the archive name, a tag with pid and suffix, and a
    // partial volume ending.
    const auto pending = ".backup.7z.quor-" + std::to_string(dead) + "-Ab12Cd.partial.001";
    writeFile(dir / pending, "half an archive");
    writeFile(dir / "backup.7z", "a finished archive");
    // Has the staging prefix but no numeric pid, so it must not be taken for a leftover.
    writeFile(dir / ".Profile.restore-notapid-Ab12Cd", "someone else's file");

    (void)cleanUpInterruptedRuns(profile);

    // Only the dead run's pending volume goes; the finished archive and the foreign dot-file stay.
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{".Profile.restore-notapid-Ab12Cd", "Profile", "backup.7z"}));
}

} // namespace
