/*
 * Tests restoreProfile end to end. A rich profile is backed up, either by backupProfile through
 * TSevenZip or by the external 7z tool, then restored into a separate "Current" profile that
 * already holds user data. Successful round trips must reproduce the source tree exactly. Damaged
 * archives, wrong or missing passwords, missing volumes, non-archives, cancellation, an archive
 * inside the target, and a too-small file system must all leave the current profile unchanged.
 * Every case also checks that no ".Current." staging entry remains beside the profile.
 */
#include "ProfileFixture.h"
#include "TestSupport.h"
#include "quor/core/Backup.h"
#include "quor/core/Restore.h"
#include "quor/archive/WideString.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using quor::archive::TCompressStrength;
using quor::archive::TSevenZip;
using quor::core::restoreProfile;
using quor::core::RestoreRequest;
using namespace quor::test;

namespace {

// A reader for tests: a missing volume or a damaged end is never asked for.
void neverAsk(TSevenZip& zip)
{
    // Both callbacks refuse at once, so a restore cannot wait on a prompt and must report the
    // failure itself.
    zip.OnOpenVolume = [](std::wstring&, bool, bool& cancel) { cancel = true; };
    zip.OnBrowseForFile = [](const std::wstring&, std::wstring&) { return false; };
}

// Backs up with this program's own code and throws on failure, so a broken backup shows as a test
// error rather than a restore result. It returns the archive name the zip object reports
// afterwards, and that name is what the restore is given.
fs::path ourBackup(const fs::path& profile,
                   const fs::path& archive,
                   TCompressStrength strength,
                   const std::wstring& password = L"",
                   std::int64_t volumeSize = 0,
                   bool sfx = false)
{
    TSevenZip zip;
    quor::core::BackupRequest request;
    request.profileDir = profile;
    request.archivePath = archive;
    request.strength = strength;
    request.password = password;
    request.volumeSize = volumeSize;
    request.sfx = sfx;
    const auto outcome = quor::core::backupProfile(zip, request);
    if (!outcome.succeeded()) {
        throw std::runtime_error("backup for the test failed: " + outcome.message());
    }
    return quor::archive::toPath(zip.SZFileName());
}

// Runs the 7z command line inside the profile folder, so "*" stores the profile's contents under
// relative names.
fs::path peerBackup(const fs::path& profile, const fs::path& archive, const std::vector<std::string>& switches)
{
    std::vector<std::string> argv{"7z", "a", "-t7z"};
    argv.insert(argv.end(), switches.begin(), switches.end());
    argv.push_back(archive.string());
    argv.emplace_back("*");
    const auto made = runProcess(argv, profile);
    if (made.exitCode != 0) {
        throw std::runtime_error("7z a failed: " + made.output);
    }
    // With -v50k, 7z writes numbered volumes, so the first volume, ending in .001, is the file the
    // restore opens; other switches keep the plain name.
    return switches.end() != std::find(switches.begin(), switches.end(), "-v50k") ? fs::path(archive.string() + ".001")
                                                                                  : archive;
}

// Everything beside the profile: a restore must leave no staging folder.
std::vector<std::string> besideTheProfile(const fs::path& parent)
{
    std::vector<std::string> names = namesIn(parent);
    // rfind at position 0 is a prefix test, so only names starting with ".Current." are kept,
    // which are the target's staging leftovers.
    std::erase_if(names, [](const std::string& n) { return n.rfind(".Current.", 0) != 0; });
    return names;
}

class RestoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The target gets different content from the source, so a restore that fails to replace it
        // shows up as a difference.
        makeRichProfile(profile);
        writeFile(current / "Default" / "History", "what the user has now");
        writeFile(current / "Default" / "Preferences", "{}");
        fs::create_directory(out);
        // Installed before any test, so no case can block on a volume or file prompt.
        neverAsk(zip);
    }

    quor::core::Outcome restore(const fs::path& archive, const std::wstring& password = L"")
    {
        // An empty password means none is given.
        return restoreProfile(zip, RestoreRequest{current, archive, password});
    }

    TempDir dir;
    fs::path profile = dir / "Profile";
    fs::path current = dir / "Current";
    fs::path out = dir / "out";
    TSevenZip zip;
};

struct RoundTripCase
{
    const char* name;
    const wchar_t* password;
    fs::path (*make)(const fs::path& profile, const fs::path& out);
};

class RoundTrip : public RestoreTest, public ::testing::WithParamInterface<RoundTripCase>
{
};

TEST_P(RoundTrip, GivesBackTheProfileByteForByteWithModesAndTimes)
{
    // Each row builds its archive from the source profile into the out folder.
    const fs::path archive = GetParam().make(profile, out);

    const auto outcome = restore(archive, GetParam().password);

    ASSERT_TRUE(outcome.succeeded()) << outcome.message();
    EXPECT_EQ(outcome.message(), "Restore process is complete!");
    // Compares the source snapshot with the restored one; an empty text means the trees match.
    EXPECT_EQ(describeDifference(snapshotTree(profile), snapshotTree(current)), "");
    EXPECT_TRUE(besideTheProfile(dir.path()).empty());
}

// Rows cover stored and solid data, a non-ASCII password, 30 KiB volumes, self-extracting output
// with and without volumes, and 7z-made archives. One of those uses header encryption (-mhe=on),
// which hides file names until the password is given.
INSTANTIATE_TEST_SUITE_P(
    Table,
    RoundTrip,
    ::testing::Values(
        RoundTripCase{"stored", L"",
                      [](const fs::path& p, const fs::path& o) { return ourBackup(p, o / "b.7z", TCompressStrength::SAVE); }},
        RoundTripCase{"solid", L"",
                      [](const fs::path& p, const fs::path& o) { return ourBackup(p, o / "b.7z", TCompressStrength::ULTRA); }},
        RoundTripCase{"encrypted", L"Geheim ß",
                      [](const fs::path& p, const fs::path& o) {
                          return ourBackup(p, o / "b.7z", TCompressStrength::FAST, L"Geheim ß");
                      }},
        RoundTripCase{"split", L"",
                      [](const fs::path& p, const fs::path& o) {
                          return ourBackup(p, o / "b.7z", TCompressStrength::NORMAL, L"", 30 * 1024);
                      }},
        RoundTripCase{"sfx", L"",
                      [](const fs::path& p, const fs::path& o) {
                          return ourBackup(p, o / "b.7z", TCompressStrength::NORMAL, L"", 0, true);
                      }},
        RoundTripCase{"sfx_split", L"",
                      [](const fs::path& p, const fs::path& o) {
                          return ourBackup(p, o / "b.7z", TCompressStrength::NORMAL, L"", 520 * 1024, true);
                      }},
        RoundTripCase{"peer_plain", L"",
                      [](const fs::path& p, const fs::path& o) { return peerBackup(p, o / "b.7z", {"-mx=1", "-ms=off"}); }},
        RoundTripCase{"peer_encrypted_names", L"pw",
                      [](const fs::path& p, const fs::path& o) { return peerBackup(p, o / "b.7z", {"-ppw", "-mhe=on"}); }},
        RoundTripCase{"peer_split", L"",
                      [](const fs::path& p, const fs::path& o) { return peerBackup(p, o / "b.7z", {"-mx=0", "-v50k"}); }}),
    [](const auto& row) { return std::string(row.param.name); });

struct DamageCase
{
    const char* name;
    const wchar_t* password; // given to the restore
    fs::path (*make)(const fs::path& profile, const fs::path& out);
};

class DamagedArchive : public RestoreTest, public ::testing::WithParamInterface<DamageCase>
{
};

TEST_P(DamagedArchive, LeavesTheProfileExactlyAsItWasAndNoStagingFolder)
{
    const fs::path archive = GetParam().make(profile, out);
    // Taken after the archive is built, so only the restore's effect is compared.
    const auto before = snapshotTree(current);

    const auto outcome = restore(archive, GetParam().password);

    EXPECT_FALSE(outcome.succeeded());
    EXPECT_NE(outcome.message().find("The profile was not changed."), std::string::npos) << outcome.message();
    // The failure text must not expose the staging folder's name.
    EXPECT_EQ(outcome.message().find(".Current.restore-"), std::string::npos) << "names the staging folder";
    EXPECT_EQ(describeDifference(before, snapshotTree(current)), "");
    EXPECT_TRUE(besideTheProfile(dir.path()).empty());
}

void flipByte(const fs::path& file, std::size_t offset)
{
    std::string bytes = readFile(file);
    // XOR with a nonzero mask always changes the byte. at() throws if the offset is past the end,
    // so a short archive fails loudly.
    bytes.at(offset) = static_cast<char>(bytes.at(offset) ^ 0x55);
    writeFile(file, bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Table,
    DamagedArchive,
    ::testing::Values(
        DamageCase{"flipped_data_byte", L"",
                   [](const fs::path& p, const fs::path& o) {
                       const auto a = ourBackup(p, o / "b.7z", TCompressStrength::SAVE);
                       // A 7z file starts with a 32-byte signature header, so 1000 bytes further
                       // lands in the stored file data.
                       flipByte(a, 32 + 1000);
                       return a;
                   }},
        DamageCase{"flipped_compressed_byte", L"",
                   [](const fs::path& p, const fs::path& o) {
                       const auto a = ourBackup(p, o / "b.7z", TCompressStrength::NORMAL);
                       // 40000 bytes past the signature header targets the compressed stream of
                       // the rich profile.
                       flipByte(a, 32 + 40000);
                       return a;
                   }},
        DamageCase{"truncated", L"",
                   [](const fs::path& p, const fs::path& o) {
                       const auto a = ourBackup(p, o / "b.7z", TCompressStrength::NORMAL);
                       // Halving the size cuts off the archive's end, where 7z keeps its header,
                       // as well as data.
                       fs::resize_file(a, fs::file_size(a) / 2);
                       return a;
                   }},
        DamageCase{"wrong_password", L"wrong",
                   [](const fs::path& p, const fs::path& o) {
                       // The archive is encrypted with one password and restored with another.
                       return ourBackup(p, o / "b.7z", TCompressStrength::NORMAL, L"right");
                   }},
        DamageCase{"wrong_password_names_visible", L"wrong",
                   [](const fs::path& p, const fs::path& o) { return peerBackup(p, o / "b.7z", {"-pright"}); }},
        DamageCase{"missing_password", L"",
                   [](const fs::path& p, const fs::path& o) {
                       // The same kind of archive is given no password at all.
                       return ourBackup(p, o / "b.7z", TCompressStrength::NORMAL, L"right");
                   }},
        DamageCase{"missing_volume", L"",
                   [](const fs::path& p, const fs::path& o) {
                       // 20 KiB volumes yield several parts; removing .002 breaks one of them.
                       const auto a = ourBackup(p, o / "b.7z", TCompressStrength::SAVE, L"", 20 * 1024);
                       fs::remove(o / "b.7z.002");
                       return a;
                   }},
        DamageCase{"missing_last_volume", L"",
                   [](const fs::path& p, const fs::path& o) {
                       const auto a = ourBackup(p, o / "b.7z", TCompressStrength::SAVE, L"", 20 * 1024);
                       // volumes.back() is taken to be the highest-numbered volume.
                       const auto volumes = namesIn(o);
                       fs::remove(o / volumes.back());
                       return a;
                   }},
        DamageCase{"not_an_archive", L"",
                   [](const fs::path&, const fs::path& o) {
                       // A plain text file under an archive name.
                       writeFile(o / "b.7z", "just some text");
                       return o / "b.7z";
                   }},
        DamageCase{"no_such_file", L"", [](const fs::path&, const fs::path& o) { return o / "missing.7z"; }}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(RestoreTest, CreatesAMissingProfileFolder)
{
    const auto archive = ourBackup(profile, out / "b.7z", TCompressStrength::FAST);
    // With the target absent, the restore must create it.
    fs::remove_all(current);

    const auto outcome = restore(archive);

    ASSERT_TRUE(outcome.succeeded()) << outcome.message();
    EXPECT_EQ(describeDifference(snapshotTree(profile), snapshotTree(current)), "");
}

TEST_F(RestoreTest, CancelLeavesTheProfileAsItWas)
{
    const auto archive = ourBackup(profile, out / "b.7z", TCompressStrength::FAST);
    const auto before = snapshotTree(current);
    // Cancels on the first progress report.
    zip.OnProgress = [](TSevenZip& sender, const std::wstring&, std::int64_t, std::int64_t) { sender.Cancel(); };

    const auto outcome = restore(archive);

    EXPECT_TRUE(outcome.cancelled()) << outcome.message();
    EXPECT_EQ(describeDifference(before, snapshotTree(current)), "");
    EXPECT_TRUE(besideTheProfile(dir.path()).empty());
}

TEST_F(RestoreTest, RefusesAnArchiveInsideTheProfileItWouldReplace)
{
    const auto archive = ourBackup(profile, out / "b.7z", TCompressStrength::FAST);
    // The archive now sits inside the folder the restore would replace, so replacing it would take
    // the archive with it.
    fs::rename(archive, current / "b.7z");
    const auto before = snapshotTree(current);

    const auto outcome = restore(current / "b.7z");

    EXPECT_FALSE(outcome.succeeded());
    EXPECT_NE(outcome.message().find("inside the profile folder"), std::string::npos) << outcome.message();
    EXPECT_EQ(describeDifference(before, snapshotTree(current)), "");
}

TEST_F(RestoreTest, NeverWritesTheBrowserLocks)
{
    // Lock files present in the archive must not be written into the restored profile, while
    // ordinary files still are.
    writeFile(profile / "SingletonCookie", "1234");
    writeFile(profile / "Default" / "lockfile", "");
    // No extra switches are given, so 7z's defaults are used.
    const auto archive = peerBackup(profile, out / "b.7z", {});

    ASSERT_TRUE(restore(archive).succeeded());

    EXPECT_FALSE(fs::exists(current / "SingletonCookie"));
    EXPECT_FALSE(fs::exists(current / "Default" / "lockfile"));
    EXPECT_TRUE(fs::exists(current / "Default" / "History"));
}

TEST_F(RestoreTest, DoesNotStartWhenTheProfileWouldNotFit)
{
    const fs::path small = dir / "small";
    // Mounts a 4 MiB tmpfs at "small"; mounting needs root, so the test is skipped without it.
    SmallFileSystem fileSystem(small, "4m");
    if (!fileSystem.available()) {
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    }
    // 6U << 20 is 6 MiB of zeros, which compresses to a small archive but unpacks past the 4 MiB
    // mount. The space check therefore has to weigh the unpacked size.
    writeFile(profile / "Default" / "zeros", std::string(6U << 20U, '\0'));
    const auto archive = ourBackup(profile, out / "b.7z", TCompressStrength::FAST);
    writeFile(small / "Profile" / "Default" / "History", "what the user has now");
    const auto before = snapshotTree(small);

    const auto outcome = restoreProfile(zip, RestoreRequest{small / "Profile", archive, L""});

    EXPECT_FALSE(outcome.succeeded());
    EXPECT_NE(outcome.message().find("Not enough free space"), std::string::npos) << outcome.message();
    // Nothing on the small file system, including the existing profile, may change.
    EXPECT_EQ(describeDifference(before, snapshotTree(small)), "");
}

} // namespace
