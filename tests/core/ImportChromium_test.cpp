/*
 * Tests importFromChromium, which replaces the portable profile with a copy of the chromium
 * user-data folder under the given config dir. buildSource adds a hidden file, a read-only file,
 * an empty folder, and links pointing inside, outside and back on themselves. addLocks adds the
 * browser's Singleton links and lockfile after the expected snapshot is taken, so the comparison
 * shows the locks were not copied. Failure rows check that a missing source, a FIFO, or a cancel
 * from the progress callback leave the old profile byte for byte, with no other entry beside it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "TestSupport.h"
#include "quor/core/Import.h"

namespace fs = std::filesystem;
using quor::core::CopyProgress;
using quor::core::importFromChromium;
using quor::core::Outcome;
using quor::test::describeDifference;
using quor::test::snapshotTree;
using quor::test::TempDir;
using quor::test::TreeSnapshot;
using quor::test::writeFile;

namespace {

class ChromiumImport : public ::testing::Test
{
protected:
    ChromiumImport()
    {
        writeFile(profile() / "Default" / "History", "the portable history");
        writeFile(profile() / "Local State", "{\"portable\": true}");
    }

    fs::path localAppData() const { return m_tmp / "config dir"; }

    fs::path source() const { return localAppData() / "chromium"; }

    fs::path profile() const { return m_tmp / "Quor Portable" / "Profile"; }

    // A user-data folder with the awkward cases and a running browser's locks.
    void buildSource() const
    {
        writeFile(source() / "Local State", "{}");
        writeFile(source() / ".hidden", "h");
        writeFile(source() / "Default" / "History", std::string(2U << 20U, 'x'));
        writeFile(source() / "Default" / "read-only", "ro");
        // Owner read only, so the copy must read a file it cannot write.
        fs::permissions(source() / "Default" / "read-only", fs::perms::owner_read);
        fs::create_directories(source() / "Default" / "Empty");
        // A relative link into the tree, an absolute link out of it, and a link back to its own
        // folder. The profile must match whatever snapshotTree records for them in the source.
        fs::create_symlink("Default/History", source() / "link-inside");
        fs::create_symlink("/etc/hostname", source() / "link-outside");
        fs::create_symlink("Default", source() / "Default" / "link-loop");
    }

    void addLocks() const
    {
        // Added after the expected snapshot was taken, so any of these that reaches the profile
        // makes the comparison fail.
        fs::create_symlink("somehost-12345", source() / "SingletonLock");
        fs::create_symlink("/tmp/.org.chromium.Chromium.x/SingletonSocket",
                           source() / "SingletonSocket");
        fs::create_symlink("1234567890", source() / "SingletonCookie");
        writeFile(source() / "lockfile", "");
    }

    std::vector<std::string> besideProfile() const
    {
        std::vector<std::string> names;
        // Lists everything beside Profile; a staging folder left behind would show up here.
        for (const auto& entry : fs::directory_iterator(profile().parent_path())) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    TempDir m_tmp;
};

TEST_F(ChromiumImport, ReplacesTheProfileWithAnExactCopyWithoutLocks)
{
    buildSource();
    const TreeSnapshot expected = snapshotTree(source());
    addLocks();
    std::vector<CopyProgress> reports;

    const auto outcome = importFromChromium(profile(), localAppData(), [&](const CopyProgress& p) {
        reports.push_back(p);
        return true;
    });

    ASSERT_TRUE(outcome.succeeded()) << outcome.message();
    EXPECT_EQ(outcome.message(), "Import complete!");
    EXPECT_EQ(describeDifference(expected, snapshotTree(profile())), "");
    EXPECT_EQ(besideProfile(), std::vector<std::string>{"Profile"});
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().bytesDone, reports.back().bytesTotal);
    // 2 MiB of History (2097152) plus Local State "{}" (2), .hidden (1) and read-only "ro" (2)
    // gives 2097157. The empty lockfile adds 0.
    EXPECT_EQ(reports.back().bytesTotal, (2U << 20U) + 2 + 1 + 2);
}

TEST_F(ChromiumImport, CreatesTheProfileWhenThereIsNone)
{
    buildSource();
    // Removes the profile so the import must create it rather than replace it.
    fs::remove_all(profile());

    const auto outcome = importFromChromium(profile(), localAppData());

    ASSERT_TRUE(outcome.succeeded()) << outcome.message();
    EXPECT_EQ(describeDifference(snapshotTree(source()), snapshotTree(profile())), "");
}

struct FailureCase
{
    const char* name;
    void (*prepare)(const fs::path& source);
    bool cancelAfterFirstBytes;
    Outcome::Status status;
    const char* inMessage;
};

class ChromiumImportFailure : public ChromiumImport,
                              public ::testing::WithParamInterface<FailureCase>
{};

// Whatever stops the import, the old profile stays byte for byte and no
// staging folder is left beside it.
TEST_P(ChromiumImportFailure, KeepsTheOldProfile)
{
    const auto& row = GetParam();
    row.prepare(source());
    const auto before = snapshotTree(profile());

    const auto outcome = importFromChromium(profile(), localAppData(), [&](const CopyProgress& p) {
        // Returns true while nothing has been copied, so a cancelling row stops at the first
        // report with bytesDone above 0. Other rows never cancel.
        return !row.cancelAfterFirstBytes || p.bytesDone == 0;
    });

    EXPECT_EQ(outcome.status(), row.status) << outcome.message();
    EXPECT_NE(outcome.message().find(row.inMessage), std::string::npos) << outcome.message();
    EXPECT_EQ(describeDifference(before, snapshotTree(profile())), "");
    EXPECT_EQ(besideProfile(), std::vector<std::string>{"Profile"});
}

// Leaves the chromium folder absent; the message must name "config dir/chromium".
void noSource(const fs::path&)
{}

void fifoDeepInSource(const fs::path& source)
{
    writeFile(source / "Default" / "History", "h");
    // A FIFO inside Default must make the import fail and name "a pipe" instead of blocking on it.
    ASSERT_EQ(mkfifo((source / "Default" / "a pipe").c_str(), 0600), 0);
}

void largeSource(const fs::path& source)
{
    for (const char* name : {"a", "b", "c"}) {
        // Three 1 MiB files, 3 MiB in all, give the cancel row bytes in flight when it stops.
        writeFile(source / "Default" / name, std::string(1U << 20U, 'z'));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table,
    ChromiumImportFailure,
    ::testing::Values(
        FailureCase{
            "missingSource", noSource, false, Outcome::Status::Failed, "config dir/chromium"},
        FailureCase{"fifoInSource", fifoDeepInSource, false, Outcome::Status::Failed, "a pipe"},
        FailureCase{
            "cancelledMidCopy", largeSource, true, Outcome::Status::Cancelled, "cancelled"}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
