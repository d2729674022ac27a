/*
 * Tests backupProfile end to end on a full test profile. It covers the written archive and its
 * mode bits, what is left out or encrypted, purging caches, refusing bad paths, and failing on
 * permissions, a full disk or a cancel without disturbing an older archive. It also covers
 * clearing leftovers of killed runs, naming volumes and self-extracting files, and replacing
 * longer older volume sets. BackupTest makes the profile and out in SetUp. request fills only the
 * profile and archive paths, so each test sets any other option itself. Results are read back both
 * by the core's testArchive and by the external 7z command.
 */
#include "ProfileFixture.h"
#include "TestSupport.h"
#include "quor/core/Backup.h"
#include "quor/core/Restore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using quor::archive::TSevenZip;
using quor::core::BackupRequest;
using quor::core::backupProfile;
using namespace quor::test;

namespace {

// Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type
// bits.
unsigned modeOf(const fs::path& p)
{
    struct stat st{};
    ::stat(p.c_str(), &st);
    return st.st_mode & 07777U;
}

class BackupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        makeRichProfile(profile);
        fs::create_directory(out);
    }

    BackupRequest request(const fs::path& archive) const
    {
        BackupRequest r;
        r.profileDir = profile;
        r.archivePath = archive;
        return r;
    }

    TempDir dir;
    fs::path profile = dir / "Profile";
    fs::path out = dir / "out";
    TSevenZip zip;
};

TEST_F(BackupTest, WritesAnOwnerOnlyArchiveThatThe7zCommandLineAccepts)
{
    const auto outcome = backupProfile(zip, request(out / "backup.7z"));

    ASSERT_TRUE(outcome.succeeded()) << outcome.message();
    EXPECT_EQ(outcome.message(), "Backup complete!");
    EXPECT_EQ(namesIn(out), std::vector<std::string>{"backup.7z"});
    // 0600: readable and writable by the owner only.
    EXPECT_EQ(modeOf(out / "backup.7z"), 0600U);
    const auto tested = run7z({"t", (out / "backup.7z").string()});
    EXPECT_EQ(tested.exitCode, 0) << tested.output;
    const auto listed = run7z({"l", (out / "backup.7z").string()});
    // The non-ASCII name from the full profile must show up unchanged in 7z's listing.
    EXPECT_NE(listed.output.find("Default/日本語 ファイル.json"), std::string::npos) << listed.output;
}

TEST_F(BackupTest, LeavesTheBrowserLocksOut)
{
    addBrowserLocks(profile);

    ASSERT_TRUE(backupProfile(zip, request(out / "backup.7z")).succeeded());

    // -slt gives a technical listing with one "Path = " line per entry, which the last check
    // relies on.
    const auto listed = run7z({"l", "-slt", (out / "backup.7z").string()});
    ASSERT_EQ(listed.exitCode, 0) << listed.output;
    // Each lock name must be absent from the whole listing, not only from paths.
    for (const char* lock : {"SingletonLock", "SingletonSocket", "SingletonCookie", "lockfile"}) {
        EXPECT_EQ(listed.output.find(lock), std::string::npos) << lock;
    }
    EXPECT_NE(listed.output.find("Path = Default/History"), std::string::npos);
}

TEST_F(BackupTest, EncryptsDataAndNamesWithAPassword)
{
    auto r = request(out / "secret.7z");
    r.password = L"pässwörd";

    ASSERT_TRUE(backupProfile(zip, r).succeeded());

    // A wrong password must fail even to list, which shows that the names are encrypted too.
    EXPECT_NE(run7z({"l", "-pwrong", (out / "secret.7z").string()}).exitCode, 0);
    const auto tested = run7z({"t", "-ppässwörd", (out / "secret.7z").string()});
    EXPECT_EQ(tested.exitCode, 0) << tested.output;
}

struct PurgeCase
{
    const char* name;
    bool purge;
};

class CachePurge : public BackupTest, public ::testing::WithParamInterface<PurgeCase>
{
};

TEST_P(CachePurge, EmptiesTheCacheFoldersOnlyWhenAsked)
{
    // Covers the browser's cache folders under Default and Profile 1 and the older User Data
    // layout.
    const std::vector<fs::path> caches{profile / "Default" / "Cache",
                                       profile / "Default" / "Code Cache" / "js",
                                       profile / "Default" / "GPUCache",
                                       profile / "Profile 1" / "Cache",
                                       profile / "User Data" / "Default" / "Cache"};
    for (const auto& cache : caches) {
        writeFile(cache / "f_000001", "cached");
    }
    auto r = request(out / "backup.7z");
    r.purgeCache = GetParam().purge;

    const auto outcome = backupProfile(zip, r);

    ASSERT_TRUE(outcome.succeeded()) << outcome.message();
    for (const auto& cache : caches) {
        EXPECT_EQ(fs::exists(cache / "f_000001"), !GetParam().purge) << cache;
    }
    // A purge empties the cache folders but keeps the folders and all other files.
    EXPECT_TRUE(fs::is_directory(profile / "Default" / "Cache"));
    EXPECT_TRUE(fs::exists(profile / "Default" / "History"));
    const auto listed = run7z({"l", (out / "backup.7z").string()});
    // The listing shows the purge: when it is ticked, the purged file is absent, so the purge
    // happens before archiving.
    EXPECT_EQ(listed.output.find("Profile 1/Cache/f_000001") != std::string::npos, !GetParam().purge);
}

INSTANTIATE_TEST_SUITE_P(Table,
                         CachePurge,
                         ::testing::Values(PurgeCase{"ticked", true}, PurgeCase{"unticked", false}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(BackupTest, CacheFoldersAreTheBrowsersAndTheLegacyOnesThatExist)
{
    for (const char* folder : {"Default/Cache", "Default/GPUCache", "Profile 2/Code Cache", "User Data/Default/Cache"}) {
        fs::create_directories(profile / folder);
    }
    // Only cache folders that exist are returned. Profile 2's Code Cache counts but Profilex/Cache
    // does not, and EXPECT_EQ also fixes their order.
    fs::create_directories(profile / "Profilex" / "Cache");

    const auto folders = quor::core::cacheFolders(profile);

    const std::vector<fs::path> expected{profile / "Default" / "Cache",
                                         profile / "Default" / "GPUCache",
                                         profile / "Profile 2" / "Code Cache",
                                         profile / "User Data" / "Default" / "Cache"};
    EXPECT_EQ(folders, expected);
}

struct RefusalCase
{
    const char* name;
    const char* archive; // relative to the test folder
    const char* expectedText;
    // Runs before the snapshot, so anything it makes is part of the state that must not change.
    void (*prepare)(const fs::path& dir, const fs::path& profile);
};

class BackupRefusal : public BackupTest, public ::testing::WithParamInterface<RefusalCase>
{
};

TEST_P(BackupRefusal, SaysWhyAndWritesNothing)
{
    GetParam().prepare(dir.path(), profile);
    const auto before = snapshotTree(dir.path());

    const auto outcome = backupProfile(zip, request(dir / GetParam().archive));

    EXPECT_FALSE(outcome.succeeded());
    EXPECT_NE(outcome.message().find(GetParam().expectedText), std::string::npos) << outcome.message();
    EXPECT_EQ(describeDifference(before, snapshotTree(dir.path())), "");
}

// The profile_is_a_file and empty_profile lambdas use the comma operator to do two steps in one
// expression.
INSTANTIATE_TEST_SUITE_P(
    Table,
    BackupRefusal,
    ::testing::Values(
        RefusalCase{"missing_profile", "out/b.7z", "does not exist",
                    [](const fs::path&, const fs::path& p) { fs::remove_all(p); }},
        RefusalCase{"profile_is_a_file", "out/b.7z", "is not a folder",
                    [](const fs::path&, const fs::path& p) { fs::remove_all(p), writeFile(p, "x"); }},
        RefusalCase{"empty_profile", "out/b.7z", "nothing to back up",
                    [](const fs::path&, const fs::path& p) { fs::remove_all(p), fs::create_directory(p); }},
        RefusalCase{"missing_archive_folder", "nowhere/b.7z", "does not exist",
                    [](const fs::path&, const fs::path&) {}},
        RefusalCase{"archive_folder_is_a_file", "out/file.txt/b.7z", "is not a folder",
                    [](const fs::path& d, const fs::path&) { writeFile(d / "out" / "file.txt", "x"); }},
        RefusalCase{"archive_is_a_folder", "out/sub", "is a folder",
                    [](const fs::path& d, const fs::path&) { fs::create_directory(d / "out" / "sub"); }},
        RefusalCase{"archive_inside_the_profile", "Profile/Default/b.7z", "inside the profile",
                    [](const fs::path&, const fs::path&) {}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(BackupTest, ReadOnlyTargetFolderFailsWithoutLeavingAnything)
{
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root writes into read-only folders; DiskFull covers a failing write as root";
    }
    // Read and search only: the folder can be listed but not written to.
    fs::permissions(out, fs::perms::owner_read | fs::perms::owner_exec);

    const auto outcome = backupProfile(zip, request(out / "backup.7z"));

    EXPECT_FALSE(outcome.succeeded());
    EXPECT_NE(outcome.message().find("Permission denied"), std::string::npos) << outcome.message();
    EXPECT_TRUE(namesIn(out).empty());
}

TEST_F(BackupTest, DiskFullKeepsTheOlderArchiveAndLeavesNoTemporaryFile)
{
    const fs::path small = dir / "small";
    // The 64k tmpfs holds the older archive but not the 512 KiB of incompressible data added
    // below, so the write runs out of space.
    SmallFileSystem fileSystem(small, "64k");
    if (!fileSystem.available()) {
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    }
    writeFile(small / "backup.7z", "the older archive");
    writeFile(profile / "Default" / "big", incompressibleBytes(512 * 1024));

    const auto outcome = backupProfile(zip, request(small / "backup.7z"));

    EXPECT_FALSE(outcome.succeeded());
    EXPECT_NE(outcome.message().find("No space left on device"), std::string::npos) << outcome.message();
    EXPECT_EQ(namesIn(small), std::vector<std::string>{"backup.7z"});
    EXPECT_EQ(readFile(small / "backup.7z"), "the older archive");
}

TEST_F(BackupTest, CancelKeepsTheOlderArchiveAndLeavesNoTemporaryFile)
{
    writeFile(out / "backup.7z", "the older archive");
    // Cancels on the first progress call, so the run stops before it can replace anything.
    zip.OnProgress = [](TSevenZip& sender, const std::wstring&, std::int64_t, std::int64_t) { sender.Cancel(); };

    const auto outcome = backupProfile(zip, request(out / "backup.7z"));

    EXPECT_TRUE(outcome.cancelled()) << outcome.message();
    EXPECT_EQ(namesIn(out), std::vector<std::string>{"backup.7z"});
    EXPECT_EQ(readFile(out / "backup.7z"), "the older archive");
}

TEST_F(BackupTest, RemovesWhatAKilledBackupLeftButNotWhatALiveOneWrites)
{
    // Leftovers carry the process id of their run. The file from a dead pid must be removed. The
    // one with this test's own, living pid must stay, even with a volume suffix.
    const auto dead = ".backup.7z.quor-" + std::to_string(deadProcessId()) + "-AbC123.partial";
    const auto live = ".backup.7z.quor-" + std::to_string(::getpid()) + "-XyZ789.partial.002";
    writeFile(out / dead, "x");
    writeFile(out / live, "x");

    ASSERT_TRUE(backupProfile(zip, request(out / "backup.7z")).succeeded());

    EXPECT_EQ(namesIn(out), (std::vector<std::string>{live, "backup.7z"}));
}

struct NamingCase
{
    const char* name;
    std::int64_t volumeSize;
    bool sfx;
    std::vector<const char*> expectedNames;
    const char* firstFile; // what the readers are given
    bool peerReads; // the 7z command line does not join an SFX's numbered continuation files
};

class ArchiveNaming : public BackupTest, public ::testing::WithParamInterface<NamingCase>
{
};

TEST_P(ArchiveNaming, ProducesTheFinalNamesAndNoOthers)
{
    auto r = request(out / "backup.7z");
    r.volumeSize = GetParam().volumeSize;
    r.sfx = GetParam().sfx;
    // At least 200 KiB that cannot shrink, so a 100 KiB volume size gives three volumes.
    writeFile(profile / "Default" / "big", incompressibleBytes(200 * 1024, 9));

    const auto outcome = backupProfile(zip, r);

    ASSERT_TRUE(outcome.succeeded()) << outcome.message();
    std::vector<std::string> expected(GetParam().expectedNames.begin(), GetParam().expectedNames.end());
    EXPECT_EQ(namesIn(out), expected);
    for (const auto& name : expected) {
        // Only the self-extractor's first file is a program and gets 0700. Its continuation file
        // and every other output stay 0600.
        const bool program = GetParam().sfx && name == "backup.exe";
        EXPECT_EQ(modeOf(out / name), program ? 0700U : 0600U) << name;
    }
    TSevenZip reader;
    const auto selfTested = quor::core::testArchive(reader, out / GetParam().firstFile, L"");
    EXPECT_TRUE(selfTested.succeeded()) << selfTested.message();
    if (GetParam().peerReads) {
        const auto tested = run7z({"t", (out / GetParam().firstFile).string()});
        EXPECT_EQ(tested.exitCode, 0) << tested.output;
    }
}

// A self-extracting archive takes .exe in place of .7z, and its continuation is numbered from
// .002. Plain volumes are numbered from .001 after the .7z name.
INSTANTIATE_TEST_SUITE_P(
    Table,
    ArchiveNaming,
    ::testing::Values(
        NamingCase{"plain", 0, false, {"backup.7z"}, "backup.7z", true},
        NamingCase{"volumes",
                   100 * 1024,
                   false,
                   {"backup.7z.001", "backup.7z.002", "backup.7z.003"},
                   "backup.7z.001",
                   true},
        NamingCase{"sfx", 0, true, {"backup.exe"}, "backup.exe", true},
        NamingCase{"sfx_volumes", 600 * 1024, true, {"backup.exe", "backup.exe.002"}, "backup.exe", false}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(BackupTest, SelfExtractingArchiveUnpacksItself)
{
    auto r = request(out / "backup.7z");
    r.sfx = true;
    ASSERT_TRUE(backupProfile(zip, r).succeeded());

    // The archive runs as a program itself, with -y to accept every prompt and -o to extract into
    // unpacked.
    const auto unpacked = runProcess({(out / "backup.exe").string(), "-y", "-o" + (dir / "unpacked").string()});

    ASSERT_EQ(unpacked.exitCode, 0) << unpacked.output;
    // The unpacked tree must match the profile exactly.
    EXPECT_EQ(describeDifference(snapshotTree(profile), snapshotTree(dir / "unpacked")), "");
}

TEST_F(BackupTest, SplitArchiveReplacesTheVolumesOfALongerOlderOne)
{
    // Four older volumes face a new backup that needs fewer. The extra ones must go, or a reader
    // would join them to the new set.
    for (const char* old : {"backup.7z.001", "backup.7z.002", "backup.7z.003", "backup.7z.004"}) {
        writeFile(out / old, "older volume");
    }
    auto r = request(out / "backup.7z");
    // 60 KiB volumes give exactly two files for this profile.
    r.volumeSize = 60 * 1024;

    ASSERT_TRUE(backupProfile(zip, r).succeeded());

    EXPECT_EQ(namesIn(out), (std::vector<std::string>{"backup.7z.001", "backup.7z.002"}));
    const auto tested = run7z({"t", (out / "backup.7z.001").string()});
    EXPECT_EQ(tested.exitCode, 0) << tested.output;
}

} // namespace
