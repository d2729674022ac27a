/*
 * Checks that extraction with TSevenZip restores a tree archived by the 7z command line exactly.
 * makeRichTree builds the source tree. The parameterised test archives it with one option set per
 * row, extracts it through the component into a sibling folder and compares snapshots of both
 * trees. The remaining tests check three things: a read-only file still receives its content,
 * folder times survive the writing of their contents, and the component and 7z itself extract the
 * same archive alike.
 */
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "ExtractTestSupport.h"

namespace quor::archive {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// A tree with what a browser profile holds, and what is easy to lose on the
// way: nested and empty folders, empty files, names with spaces and
// non-Latin letters, hidden and read-only files, a relative link, and
// modification times below the second.
void makeRichTree(const fs::path& root)
{
    test::writeFile(root / "Default/Cookies", std::string(3000, 'c'));
    test::writeFile(root / "Default/Local Storage/leveldb/000003.log", "log");
    test::writeFile(root / "Ordner mit Leerzeichen/файл ü.txt", "utf-8 name");
    test::writeFile(root / "日本語.txt", "nihongo");
    test::writeFile(root / ".hidden", "hidden");
    test::writeFile(root / ".config/settings", "hidden folder");
    test::writeFile(root / "empty.txt", "");
    fs::create_directories(root / "empty folder");
    fs::create_directories(root / "deep/a/b/c");
    test::writeFile(root / "Default/Login Data", "passwords");
    test::writeFile(root / "read-only.txt", "do not change");
    test::writeFile(root / "script.sh", "#!/bin/sh\n");
    // Large and incompressible enough to span several volumes of 10 KiB.
    std::string noise(60000, '\0');
    // Each byte is the top eight bits of a 32-bit state advanced by one multiply-add per byte,
    // with unsigned wraparound. At 10 KiB volumes (10240 bytes), these 60000 bytes alone need at
    // least six volumes.
    std::uint32_t x = 12345;
    for (char& c : noise) {
        x = x * 1103515245U + 12345U;
        c = static_cast<char>(x >> 24U);
    }
    test::writeFile(root / "Default/History", noise);
    // The target is relative to the link's own folder, so it still names Default/History once the
    // tree is restored elsewhere.
    fs::create_symlink("Default/History", root / "history-link");

    // Modes are applied only after every file is written, since read-only.txt could not be written
    // once it is 0444.
    fs::permissions(root / "read-only.txt", fs::perms(0444));
    fs::permissions(root / "script.sh", fs::perms(0755));
    fs::permissions(root / "Default/Login Data", fs::perms(0600));
    fs::permissions(root / "deep/a", fs::perms(0750));

    // Each regular file gets its own second, counting up from 1600000000, plus 123456700 ns, a
    // multiple of 100 ns. Iteration order decides which file gets which second; that does not
    // matter because the source is compared with its own restored copy.
    std::int64_t seconds = 1'600'000'000;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // is_regular_file follows links, so without the is_symlink test history-link would count
        // as a file and have its own time changed.
        if (!entry.is_symlink() && entry.is_regular_file()) {
            test::setModified(entry.path(), seconds++, 123'456'700);
        }
    }
}

// One row of the round-trip table: how 7z writes the archive and which name the component must
// open.
struct RoundTripCase
{
    std::string_view name;
    std::vector<std::string> options; // of `7z a`
    std::string_view archiveName;     // as written
    std::string_view openName;        // as opened: the first volume of a split archive
    std::wstring_view password;
};

class ExtractRoundTrip : public ::testing::TestWithParam<RoundTripCase>
{};

TEST_P(ExtractRoundTrip, RestoresTheTreeExactly)
{
    const RoundTripCase& row = GetParam();
    TempDir dir;
    makeRichTree(dir / "source");
    // Every row also gets -snl so history-link is stored as a link rather than as a copy of
    // Default/History.
    std::vector<std::string> options = row.options;
    options.emplace_back("-snl");
    test::sevenZipAdd(dir / row.archiveName, dir / "source", options);

    // The log is attached before Extract so every message of the run is recorded; a clean round
    // trip must report none.
    TSevenZip zip;
    test::MessageLog log(zip);
    zip.SetSZFileName(toWide(dir / row.openName));
    zip.SetExtrBaseDir(toWide(dir / "restored"));
    zip.SetPassword(std::wstring(row.password));
    // Extract returns 0 on success; on failure the logged codes and names are printed.
    ASSERT_EQ(zip.Extract(false), 0) << log.describe();
    EXPECT_TRUE(log.messages().empty()) << log.describe();
    // An empty description means the two snapshots agree in every entry.
    EXPECT_EQ(test::describeDifference(test::snapshotTree(dir / "source"),
                                       test::snapshotTree(dir / "restored")),
              "");
}

// Rows cover non-solid, solid, stored, header-encrypted, data-encrypted, split and self-extracting
// archives. For the split row 7z writes backup.7z.001 onward and the component opens the first
// volume; for the sfx row the archive is an executable opened under the same name.
INSTANTIATE_TEST_SUITE_P(
    Table,
    ExtractRoundTrip,
    ::testing::Values(RoundTripCase{"plain", {"-ms=off"}, "backup.7z", "backup.7z", L""},
                      RoundTripCase{"solid", {"-ms=on", "-mx=9"}, "backup.7z", "backup.7z", L""},
                      RoundTripCase{"stored", {"-mx=0"}, "backup.7z", "backup.7z", L""},
                      RoundTripCase{"encryptedHeaders",
                                    {"-mhe=on", "-pSecret pass"},
                                    "backup.7z",
                                    "backup.7z",
                                    L"Secret pass"},
                      RoundTripCase{
                          "encryptedData", {"-pSecret"}, "backup.7z", "backup.7z", L"Secret"},
                      RoundTripCase{"split", {"-v10k"}, "backup.7z", "backup.7z.001", L""},
                      RoundTripCase{"selfExtracting", {"-sfx"}, "backup.exe", "backup.exe", L""}),
    [](const auto& row) { return std::string(row.param.name); });

// The file is archived with mode 0400. Extraction must write the content first and apply the mode
// afterwards, because a file made 0400 first could not be opened for writing.
TEST(ExtractFidelity, ReadOnlyFileIsWrittenBeforeItIsProtected)
{
    TempDir dir;
    test::writeFile(dir / "source/locked.txt", "content");
    fs::permissions(dir / "source/locked.txt", fs::perms(0400));
    test::sevenZipAdd(dir / "x.7z", dir / "source");
    TSevenZip zip;
    zip.SetSZFileName(toWide(dir / "x.7z"));
    zip.SetExtrBaseDir(toWide(dir / "restored"));
    ASSERT_EQ(zip.Extract(false), 0);
    EXPECT_EQ(test::readFile(dir / "restored/locked.txt"), "content");
    EXPECT_EQ(fs::status(dir / "restored/locked.txt").permissions(), fs::perms(0400));
}

// Reads the modification time with lstat, so a link's own time is used, and returns it in
// nanoseconds: 1500000000 s and 100 ns give 1500000000000000100. A failed lstat is recorded as a
// test failure and the zeroed struct is returned.
std::int64_t modifiedNs(const fs::path& p)
{
    struct stat st
    {};

    EXPECT_EQ(lstat(p.c_str(), &st), 0) << p;
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

// Writing inner/file.txt changes inner's time and creating inner changes outer's, so folder times
// must be applied after their contents are written; the empty folder covers a folder with nothing
// below it.
TEST(ExtractFidelity, FoldersKeepTheirTimesAfterTheirContentsAreWritten)
{
    TempDir dir;
    test::writeFile(dir / "source/outer/inner/file.txt", "x");
    fs::create_directories(dir / "source/outer/empty");
    test::setModified(dir / "source/outer/inner", 1'500'000'000, 100);
    test::setModified(dir / "source/outer/empty", 1'500'000'100, 200);
    test::setModified(dir / "source/outer", 1'500'000'200, 300);
    test::sevenZipAdd(dir / "x.7z", dir / "source");
    TSevenZip zip;
    zip.SetSZFileName(toWide(dir / "x.7z"));
    zip.SetExtrBaseDir(toWide(dir / "restored"));
    ASSERT_EQ(zip.Extract(false), 0);
    for (const char* folder : {"outer", "outer/inner", "outer/empty"}) {
        EXPECT_EQ(modifiedNs(dir / "restored" / folder), modifiedNs(dir / "source" / folder))
            << folder;
    }
}

TEST(ExtractFidelity, SevenZipReadsBackWhatItWrote)
{
    // The peer check the other way round: what we restored, 7z archives again
    // to the same listing as the original.
    TempDir dir;
    makeRichTree(dir / "source");
    test::sevenZipAdd(dir / "x.7z", dir / "source", {"-snl"});
    TSevenZip zip;
    zip.SetSZFileName(toWide(dir / "x.7z"));
    zip.SetExtrBaseDir(toWide(dir / "restored"));
    ASSERT_EQ(zip.Extract(false), 0);
    // 7z itself extracts the same archive into again, and its result must match what the component
    // restored.
    const auto r =
        test::run7z({"x", "-bd", "-snl", "-o" + (dir / "again").string(), (dir / "x.7z").string()});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(test::describeDifference(test::snapshotTree(dir / "again", false),
                                       test::snapshotTree(dir / "restored", false)),
              "");
}

} // namespace
} // namespace quor::archive
