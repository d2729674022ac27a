/*
 * Exercises TSevenZip's Add on a small Data tree built fresh for each test. Each result is then
 * checked from outside through the 7z command line: its listing for stored names, attributes,
 * methods and encryption, and its extraction for a tree identical to the source. The fixture's
 * addData sets root, recursion and the "*.*" mask for most tests; the rest configure the object
 * themselves. Parameterized rows cover methods and strengths, and separate tests cover volumes,
 * passwords, self-extractors, events and sizes above 4 GiB.
 */
#include <algorithm>
#include <array>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "ArchiveListing.h"
#include "TestBytes.h"
#include "TestSupport.h"
#include "quor/archive/SevenZipArchive.h"
#include "quor/archive/WideString.h"

namespace {

namespace fs = std::filesystem;
using namespace quor::archive;
using quor::test::listArchive;
using quor::test::readFile;
using quor::test::run7z;
using quor::test::snapshotTree;
using quor::test::TempDir;
using quor::test::writeFile;

// Only the modification time is set: UTIME_OMIT keeps the access time, and AT_SYMLINK_NOFOLLOW
// changes a link itself rather than its target.
void setMtime(const fs::path& p, timespec t)
{
    const std::array<timespec, 2> times{timespec{0, UTIME_OMIT}, t};
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times.data(), AT_SYMLINK_NOFOLLOW), 0) << p;
}

class AddArchive : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The file sizes 20000, 13, 5000 and 3000 add up to the 28013 bytes the event test
        // expects. The empty folder checks that a directory without files is still stored.
        writeFile(data / "History", std::string(20000, 'h'));
        writeFile(data / "Default/Bookmarks", "{\"roots\": {}}");
        writeFile(data / "Default/Cookies", quor::test::incompressibleBytes(5000));
        writeFile(data / "Default/Cache/data_1", std::string(3000, 'c'));
        fs::create_directories(data / "Default/Empty");
    }

    // Adds the Data folder the way the backup does: root and "root/*.*".
    std::int32_t addData(TSevenZip& z, const fs::path& archive)
    {
        z.SetAddRootDir(toWide(data));
        // A test that switched on solid mode before calling keeps it; otherwise recursion is the
        // only option passed.
        z.SetAddOptions(z.AddOptions().contains(AddSolid) ? AddOpts{AddRecurseDirs, AddSolid}
                                                          : AddOpts{AddRecurseDirs});
        // Entries already in the list are dropped, so only the mask below is added.
        z.Files().Clear();
        z.Files().AddString(toWide(data) + L"/*.*");
        z.SetSZFileName(toWide(archive));
        return z.Add();
    }

    // Extracts with the 7z command line and compares the tree with Data.
    void expectSameTreeAfter7zExtract(const fs::path& archive,
                                      const std::vector<std::string>& switches = {})
    {
        const fs::path out = dir / "out";
        // Extra switches go after the archive name, as with "-snld" or a password.
        std::vector<std::string> args{"x", "-y", "-o" + out.string(), archive.string()};
        args.insert(args.end(), switches.begin(), switches.end());
        const auto result = run7z(args);
        ASSERT_EQ(result.exitCode, 0) << result.output;
        // An empty description means the extracted tree matches Data.
        EXPECT_EQ(
            quor::test::describeDifference(snapshotTree(data, false), snapshotTree(out, false)),
            "");
    }

    // Declared before data, so the temporary folder exists when data is built from it.
    TempDir dir;
    fs::path data = dir / "Data";
};

TEST_F(AddArchive, StoresModesAttributesAndFullPrecisionTimes)
{
    writeFile(data / "readonly.txt", "r");
    fs::permissions(data / "readonly.txt",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::create_directories(data / "locked");
    // Owner read and execute only: the folder stays listable but not writable.
    fs::permissions(data / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    setMtime(data / "History", {1700000000, 123456789});
    TSevenZip z;
    ASSERT_EQ(addData(z, dir / "b.7z"), 0);

    const auto listing = listArchive(dir / "b.7z");
    ASSERT_TRUE(listing.ok) << listing.output;
    // The listing shows attribute letters and then the Unix mode, so missing write bits appear
    // both as R and in the mode.
    EXPECT_EQ(listing.items.at("readonly.txt")["Attributes"], "RA -r--r--r--");
    EXPECT_EQ(listing.items.at("locked")["Attributes"], "RD dr-x------");
    EXPECT_EQ(listing.items.at("History")["Attributes"], "A -rw-r--r--");
    EXPECT_EQ(listing.items.at("Default")["Attributes"], "D drwxr-xr-x");
    EXPECT_EQ(listing.items.at("History")["Size"], "20000");
    EXPECT_EQ(listing.items.at("Default/Empty")["Size"], "0");
    // An empty Created column means no creation time is stored.
    EXPECT_EQ(listing.items.at("History")["Created"], "");

    const auto result = run7z({"x", "-y", "-o" + (dir / "out").string(), (dir / "b.7z").string()});
    ASSERT_EQ(result.exitCode, 0) << result.output;

    struct stat st
    {};

    ASSERT_EQ(::stat((dir / "out/History").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1700000000);
    // 123456789 ns is cut to whole 100 ns units, 1234567 of them, which reads back as 123456700.
    EXPECT_EQ(st.st_mtim.tv_nsec, 123456700); // the format keeps 100 ns
}

TEST_F(AddArchive, StoresSymbolicLinksAsLinksWithoutFollowingThem)
{
    // A relative link to a file, a folder link pointing back at its own parent (which would loop
    // if followed) and a link to nothing.
    fs::create_symlink("History", data / "link");
    fs::create_directory_symlink("../Default", data / "Default/loop");
    fs::create_symlink("missing/target", data / "dangling");
    TSevenZip z;
    ASSERT_EQ(addData(z, dir / "b.7z"), 0);

    const auto listing = listArchive(dir / "b.7z");
    ASSERT_TRUE(listing.ok) << listing.output;
    EXPECT_EQ(listing.items.at("link")["Attributes"].substr(0, 4), "A lr");
    // Had the loop been followed, Default's files would show up again beneath it.
    EXPECT_EQ(listing.items.count("Default/loop/Bookmarks"), 0U);
    // -snld: 7z refuses every link with ".." unless told that it may.
    expectSameTreeAfter7zExtract(dir / "b.7z", {"-snld"});
    EXPECT_EQ(fs::read_symlink(dir / "out/Default/loop"), "../Default");
    // Both link targets come back verbatim, the dangling one included.
    EXPECT_EQ(fs::read_symlink(dir / "out/dangling"), "missing/target");
}

TEST_F(AddArchive, LeavesOutExcludedNamesAndSpecialFiles)
{
    writeFile(data / "lockfile", "");
    // A symbolic link in the host-pid form that readProfileLock reads; it is left out by its name,
    // not its type.
    fs::create_symlink("host-123", data / "SingletonLock");
    writeFile(data / "Default/lockfile.txt", "kept: only exact names are left out");
    // A FIFO carries no excluded name, so its absence shows special files are skipped on their
    // own.
    ASSERT_EQ(::mkfifo((data / "pipe").c_str(), 0600), 0);
    TSevenZip z;
    z.SetExcludedNames({L"SingletonLock", L"lockfile"});
    ASSERT_EQ(addData(z, dir / "b.7z"), 0);
    const auto listing = listArchive(dir / "b.7z");
    EXPECT_EQ(listing.items.count("lockfile"), 0U);
    EXPECT_EQ(listing.items.count("SingletonLock"), 0U);
    EXPECT_EQ(listing.items.count("pipe"), 0U);
    // Exclusion compares whole names, so a longer name starting with an excluded one is kept.
    EXPECT_EQ(listing.items.count("Default/lockfile.txt"), 1U);
}

TEST_F(AddArchive, RaisesItsEventsWithNamesAndSizes)
{
    TSevenZip z;
    std::int64_t maxProgress = 0;
    std::vector<std::wstring> added;
    std::vector<std::wstring> askedNames;
    std::int64_t lastArcPos = -1;
    // OnPreProgress reports the total of all file sizes.
    z.OnPreProgress = [&](TSevenZip&, std::int64_t total) { maxProgress = total; };
    z.OnAddfile = [&](TSevenZip&, const std::wstring& name, std::int64_t) {
        added.push_back(name);
    };
    z.OnProgress = [&](TSevenZip&, const std::wstring&, std::int64_t arcPos, std::int64_t) {
        // Archive positions must never go backwards between progress calls.
        EXPECT_GE(arcPos, lastArcPos);
        lastArcPos = arcPos;
    };
    // The name is passed by reference, so a handler can rename an entry: History is stored as
    // Renamed.
    z.OnSetAddName = [&](TSevenZip&, std::uint32_t, std::wstring& name) {
        askedNames.push_back(name);
        if (name == L"History") {
            name = L"Renamed";
        }
    };
    ASSERT_EQ(addData(z, dir / "b.7z"), 0);
    // 20000 + 13 + 5000 + 3000 = 28013: only file bytes count, and folders add nothing.
    EXPECT_EQ(maxProgress, 20000 + 13 + 5000 + 3000);
    EXPECT_FALSE(added.empty());
    // Names given to OnSetAddName are relative to the root and use '/'.
    EXPECT_NE(std::find(askedNames.begin(), askedNames.end(), L"Default/Cookies"),
              askedNames.end());
    const auto listing = listArchive(dir / "b.7z");
    EXPECT_EQ(listing.items.count("Renamed"), 1U);
    EXPECT_EQ(listing.items.count("History"), 0U);
    std::wstring upper = toWide(data);
    std::transform(upper.begin(), upper.end(), upper.begin(), [](wchar_t c) {
        return static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    });
    EXPECT_EQ(z.AddRootDir(), upper); // Add leaves the root in capitals
}

TEST_F(AddArchive, UndecodableNamesKeepTheirBytes)
{
    // The byte \xe9 followed by '.' is not valid UTF-8, so the name cannot be decoded the usual
    // way.
    writeFile(data / "caf\xe9.txt", "latin-1 name");
    TSevenZip z;
    std::vector<std::wstring> names;
    z.OnSetAddName = [&](TSevenZip&, std::uint32_t, std::wstring& name) { names.push_back(name); };
    ASSERT_EQ(addData(z, dir / "b.7z"), 0);
    // toWide must carry the raw byte into the wide name and toBytes must return it unchanged, so
    // the entry keeps the file's original bytes.
    const std::wstring expected = toWide(std::string("caf\xe9.txt"));
    ASSERT_NE(std::find(names.begin(), names.end(), expected), names.end());
    EXPECT_EQ(toBytes(expected), "caf\xe9.txt");
    // Testing with 7z confirms an archive holding that name is readable.
    EXPECT_EQ(run7z({"t", (dir / "b.7z").string()}).exitCode, 0);
}

// One row per compression setting; method is a substring expected in the listing's Method column
// for History.
struct StrengthCase
{
    const char* name;
    TCompressType type;
    TCompressStrength strength;
    bool solid;
    // dictionary and threads go to SetLZMAStrength and SetThreads as they stand; most rows pass 0.
    std::uint8_t dictionary;
    std::uint32_t threads;
    const char* method;
};

class AddStrength : public AddArchive, public ::testing::WithParamInterface<StrengthCase>
{};

TEST_P(AddStrength, WritesAnArchiveThe7zCommandLineExtracts)
{
    const auto& c = GetParam();
    TSevenZip z;
    z.SetLZMACompressType(c.type);
    z.SetLZMACompressStrength(c.strength);
    z.SetLZMAStrength(c.dictionary);
    z.SetLPPMDmem(24); // 16 MiB: the default 1 GiB is more than a test needs
    z.SetThreads(c.threads);
    if (c.solid) {
        // Solid mode is set before addData, which keeps it while adding recursion.
        z.SetAddOptions({AddSolid});
    }
    ASSERT_EQ(addData(z, dir / "b.7z"), 0);
    const auto listing = listArchive(dir / "b.7z");
    ASSERT_TRUE(listing.ok) << listing.output;
    EXPECT_NE(listing.items.at("History")["Method"].find(c.method), std::string::npos)
        << listing.items.at("History")["Method"];
    // The Save and PPMD rows skip the solid check, but every row still has to extract back to
    // Data.
    if (c.type == TCompressType::LZMA && c.strength != TCompressStrength::SAVE) {
        EXPECT_EQ(listing.archive.at("Solid"), c.solid ? "+" : "-");
    }
    expectSameTreeAfter7zExtract(dir / "b.7z");
}

// Each row's name becomes the suffix of its test's name, such as ".../ppmd".
INSTANTIATE_TEST_SUITE_P(
    Table,
    AddStrength,
    ::testing::Values(
        StrengthCase{"save", TCompressType::LZMA, TCompressStrength::SAVE, false, 0, 0, "Copy"},
        StrengthCase{"fast", TCompressType::LZMA, TCompressStrength::FAST, false, 0, 0, "LZMA2"},
        StrengthCase{
            "normalSolid", TCompressType::LZMA, TCompressStrength::NORMAL, true, 0, 0, "LZMA2"},
        StrengthCase{
            "maximum", TCompressType::LZMA, TCompressStrength::MAXIMUM, false, 0, 0, "LZMA2"},
        StrengthCase{
            "ultraSolid", TCompressType::LZMA, TCompressStrength::ULTRA, true, 0, 0, "LZMA2"},
        StrengthCase{"dictionary4KiB",
                     TCompressType::LZMA,
                     TCompressStrength::NORMAL,
                     true,
                     12,
                     0,
                     "LZMA2:12"},
        StrengthCase{
            "oneThread", TCompressType::LZMA, TCompressStrength::FAST, true, 0, 1, "LZMA2"},
        StrengthCase{"ppmd", TCompressType::PPMD, TCompressStrength::NORMAL, true, 0, 0, "PPMD"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(AddArchive, SplitsIntoVolumesThe7zCommandLineJoins)
{
    // 250000 incompressible bytes split into 100000-byte volumes need three volumes, the first
    // exactly full.
    writeFile(data / "big.bin", quor::test::incompressibleBytes(250000));
    TSevenZip z;
    z.SetVolumeSize(100000);
    ASSERT_EQ(addData(z, dir / "b.7z"), 0);
    const std::vector<std::wstring> expected{
        toWide(dir / "b.7z.001"), toWide(dir / "b.7z.002"), toWide(dir / "b.7z.003")};
    EXPECT_EQ(z.NamesOfVolumesWritten(), expected);
    EXPECT_EQ(fs::file_size(dir / "b.7z.001"), 100000U);
    // With volumes, only numbered files are written, never the plain name.
    EXPECT_FALSE(fs::exists(dir / "b.7z"));
    // 7z opens the first volume and joins the rest itself.
    expectSameTreeAfter7zExtract(dir / "b.7z.001");
}

TEST_F(AddArchive, EncryptedNamesNeedThePassword)
{
    TSevenZip z;
    z.SetPassword(L"s3cret");
    // Options are set directly, without recursion; History lies at the top of Data, so it is still
    // added.
    z.SetAddOptions({AddEncryptFilename});
    z.SetAddRootDir(toWide(data));
    z.Files().AddString(toWide(data) + L"/*.*");
    z.SetSZFileName(toWide(dir / "b.7z"));
    ASSERT_EQ(z.Add(), 0);
    // Without the password the listing itself fails, since the names are encrypted too.
    EXPECT_FALSE(listArchive(dir / "b.7z").ok);
    const auto listing = listArchive(dir / "b.7z", "s3cret");
    ASSERT_TRUE(listing.ok) << listing.output;
    EXPECT_EQ(listing.items.at("History")["Encrypted"], "+");
}

TEST_F(AddArchive, PasswordWithoutEncryptedNamesStillEncryptsTheData)
{
    TSevenZip z;
    z.SetPassword(L"s3cret");
    ASSERT_EQ(addData(z, dir / "b.7z"), 0);
    // Names stay readable without a password, but the content needs the right one.
    const auto listing = listArchive(dir / "b.7z");
    ASSERT_TRUE(listing.ok) << listing.output;
    EXPECT_EQ(listing.items.at("History")["Encrypted"], "+");
    EXPECT_NE(run7z({"t", "-pwrong", (dir / "b.7z").string()}).exitCode, 0);
    expectSameTreeAfter7zExtract(dir / "b.7z", {"-ps3cret"});
}

TEST_F(AddArchive, SelfExtractorRunsAndRestoresTheTree)
{
    const std::wstring module = L"/usr/lib/p7zip/7zCon.sfx";
    TSevenZip z;
    z.SetSFXModule(module);
    z.SetSFXCreate(true);
    ASSERT_TRUE(z.SFXCreate());
    ASSERT_EQ(addData(z, dir / "backup.7z"), 0);
    // Creating a self-extractor renames the output from backup.7z to backup.exe.
    EXPECT_EQ(z.SZFileName(), toWide(dir / "backup.exe"));
    EXPECT_EQ(z.NamesOfVolumesWritten(), std::vector<std::wstring>{toWide(dir / "backup.exe")});
    // The program is made readable, writable and runnable by its owner alone.
    EXPECT_EQ(fs::status(dir / "backup.exe").permissions(), fs::perms::owner_all);
    const std::string exe = readFile(dir / "backup.exe");
    ASSERT_GT(exe.size(), 498192U);
    // The first 498192 bytes must equal the whole module file, so this holds only for a module of
    // exactly that size; the archive's signature must follow right after it.
    EXPECT_EQ(exe.substr(0, 498192), readFile("/usr/lib/p7zip/7zCon.sfx"));
    EXPECT_EQ(exe.substr(498192, 6), std::string("7z\xBC\xAF\x27\x1C", 6));

    // Runs the program from the test folder, with 7z-style switches, to extract into out.
    const auto result =
        quor::test::runProcess({"./backup.exe", "-y", "-o" + (dir / "out").string()}, dir.path());
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(
        quor::test::describeDifference(snapshotTree(data, false), snapshotTree(dir / "out", false)),
        "");
}

TEST(AddLargeFile, SizeAbove4GiBReachesMaxProgress)
{
    TempDir dir;
    writeFile(dir / "Data/small", "s");
    {
        // Creates an empty file that resize_file then extends to 5 GiB without writing data, so
        // the test needs little disk space.
        std::ofstream sparse(dir / "Data/huge.bin", std::ios::binary);
    }
    fs::resize_file(dir / "Data/huge.bin", 5368709120ULL);
    TSevenZip z;
    z.SetAddRootDir(toWide(dir / "Data"));
    z.Files().AddString(toWide(dir / "Data") + L"/*.*");
    z.SetSZFileName(toWide(dir / "b.7z"));
    std::int64_t maxProgress = 0;
    z.OnPreProgress = [&](TSevenZip& sender, std::int64_t total) {
        maxProgress = total;
        sender.Cancel(); // the size is all this test needs
    };
    // Cancelling from OnPreProgress makes Add fail, with ErrUserCanceled as the code.
    EXPECT_NE(z.Add(), 0);
    // 5368709120 is 5 GiB, plus the one-byte small file; the total has to survive past 32 bits.
    EXPECT_EQ(maxProgress, 5368709120LL + 1);
    EXPECT_EQ(z.ErrCode(), ErrUserCanceled);
}

} // namespace
