/*
 * Feeds TSevenZip archives that are corrupted, truncated, not archives at all, missing, opened
 * with a wrong or absent password, or short a volume. Both testing and extracting must return
 * nonzero and log at least one message with one of the row's codes. makeArchive writes each
 * archive with the 7z command line, and the row then alters it on disk. A final test damages one
 * stored item and checks that the failure is still reported even though a later item extracts.
 */
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "ExtractTestSupport.h"

namespace quor::archive {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Incompressible bytes, so archives are large enough to damage in the middle.
std::string noise(std::size_t size, std::uint32_t seed)
{
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        // A linear congruential step; the top byte of each new state becomes the next byte, so a
        // seed always gives the same bytes.
        seed = seed * 1664525U + 1013904223U;
        c = static_cast<char>(seed >> 24U);
    }
    return bytes;
}

// Writes an archive of a few files with `7z a` and the given options; returns
// the path to open.
fs::path makeArchive(const TempDir& dir,
                     const std::vector<std::string>& options,
                     const std::string& name = "x.7z")
{
    // Two 40000-byte noise files keep the archive near 80000 bytes at any compression level; the
    // short text file adds a third item.
    test::writeFile(dir / "source/first.bin", noise(40000, 1));
    test::writeFile(dir / "source/second.bin", noise(40000, 2));
    test::writeFile(dir / "source/third.txt", "third");
    test::sevenZipAdd(dir / name, dir / "source", options);
    return dir / name;
}

void flipByteAt(const fs::path& file, std::size_t offset)
{
    std::string bytes = test::readFile(file);
    // XOR with 0x55 always changes the byte; at() throws if the offset lies past the end of the
    // file.
    bytes.at(offset) = static_cast<char>(bytes.at(offset) ^ 0x55);
    test::writeFile(file, bytes);
}

struct DamageCase
{
    std::string_view name;
    // Makes the damaged archive; returns the name to open.
    std::function<fs::path(const TempDir&)> make;
    std::wstring_view password;
    std::set<std::int32_t> codes; // at least one message carries one of these
};

class ExtractDamaged : public ::testing::TestWithParam<DamageCase>
{};

TEST_P(ExtractDamaged, FailsClearlyNeverWithSuccess)
{
    const DamageCase& row = GetParam();
    TempDir dir;
    const fs::path archive = row.make(dir);
    for (const bool testOnly : {true, false}) {
        // A fresh component and log for each mode, so messages from the test run do not count for
        // the extract run.
        TSevenZip zip;
        test::MessageLog log(zip);
        // A missing volume is declined, as a user would.
        zip.OnOpenVolume = [](std::wstring&, bool, bool& cancel) { cancel = true; };
        // With the browser declining too, no replacement volume can be supplied and the run never
        // waits on a user.
        zip.OnBrowseForFile = [](const std::wstring&, std::wstring&) { return false; };
        zip.SetSZFileName(toWide(archive));
        zip.SetExtrBaseDir(toWide(dir / "out"));
        zip.SetPassword(std::wstring(row.password));
        EXPECT_NE(zip.Extract(testOnly), 0) << (testOnly ? "test" : "extract");
        bool named = false;
        for (const auto& m : log.messages()) {
            // One matching code is enough; other messages may come with it.
            named = named || row.codes.contains(m.code);
        }
        EXPECT_TRUE(named) << (testOnly ? "test" : "extract") << "\n" << log.describe();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table,
    ExtractDamaged,
    ::testing::Values(DamageCase{"flippedDataByte",
                                 [](const TempDir& d) {
                                     const fs::path a = makeArchive(d, {"-ms=off", "-mx=1"});
                                     // 20032 lies past the 32-byte signature header and inside the
                                     // tens of kilobytes of packed noise.
                                     flipByteAt(a, 32 + 20000);
                                     return a;
                                 },
                                 L"",
                                 {ErrDataError, ErrCrcError}},
                      DamageCase{"truncated",
                                 [](const TempDir& d) {
                                     const fs::path a = makeArchive(d, {});
                                     // Cutting the file in half loses the headers, which 7z keeps
                                     // at the end, so the open fails before any decoding.
                                     fs::resize_file(a, fs::file_size(a) / 2);
                                     return a;
                                 },
                                 L"",
                                 {ErrFileNotFound}},
                      DamageCase{"notAnArchive",
                                 [](const TempDir& d) {
                                     test::writeFile(d / "x.7z", noise(5000, 3));
                                     return d / "x.7z";
                                 },
                                 L"",
                                 {ErrFileNotFound}},
                      DamageCase{"missing",
                                 [](const TempDir& d) { return d / "missing.7z"; },
                                 L"",
                                 {ErrFileNotFound}},
                      DamageCase{"exeWithoutArchive",
                                 [](const TempDir& d) {
                                     // An .EXE name with no archive inside is reported as not a
                                     // self-extracting archive rather than as missing.
                                     test::writeFile(d / "backup.EXE", noise(200000, 4));
                                     return d / "backup.EXE";
                                 },
                                 L"",
                                 {ErrNotSfxArchive}},
                      DamageCase{"wrongPasswordForHeaders",
                                 [](const TempDir& d) {
                                     // -mhe=on encrypts the headers too, so a wrong or absent
                                     // password already stops the open.
                                     return makeArchive(d, {"-mhe=on", "-pright"});
                                 },
                                 L"wrong",
                                 {ErrFileNotFound}},
                      DamageCase{"noPasswordForHeaders",
                                 [](const TempDir& d) {
                                     return makeArchive(d, {"-mhe=on", "-pright"});
                                 },
                                 L"",
                                 {ErrFileNotFound}},
                      DamageCase{"wrongPasswordForData",
                                 [](const TempDir& d) { return makeArchive(d, {"-pright"}); },
                                 L"wrong",
                                 {ErrDataError, ErrCrcError}},
                      DamageCase{"noPasswordForData",
                                 [](const TempDir& d) { return makeArchive(d, {"-pright"}); },
                                 L"",
                                 {ErrDataError, ErrCrcError}},
                      DamageCase{"missingVolume",
                                 [](const TempDir& d) {
                                     // -v20k writes 20480-byte volumes x.7z.001, .002 and so on;
                                     // removing .002 leaves a gap in the middle.
                                     makeArchive(d, {"-v20k", "-mx=0"});
                                     fs::remove(d / "x.7z.002");
                                     return d / "x.7z.001";
                                 },
                                 L"",
                                 {ErrDataError, ErrCrcError, ErrFileNotFound}},
                      DamageCase{"missingLastVolume",
                                 [](const TempDir& d) {
                                     makeArchive(d, {"-v20k", "-mx=0"});
                                     // About 80000 stored bytes at -mx=0 fill four 20480-byte
                                     // volumes; these checks confirm .004 is the last one before
                                     // it is removed.
                                     EXPECT_TRUE(fs::exists(d / "x.7z.004"));
                                     EXPECT_FALSE(fs::exists(d / "x.7z.005"));
                                     fs::remove(d / "x.7z.004");
                                     return d / "x.7z.001";
                                 },
                                 L"",
                                 {ErrDataError, ErrCrcError, ErrFileNotFound}}),
    [](const auto& row) { return std::string(row.param.name); });

// A CRC error on one item followed by a sound item: ErrCode ends at 0 as it
// always has, but the message was given and the result says the run failed.
TEST(ExtractDamagedItem, LaterGoodItemDoesNotHideTheFailure)
{
    TempDir dir;
    test::writeFile(dir / "source/a-bad.bin", noise(30000, 5));
    test::writeFile(dir / "source/b-good.txt", "good");
    // -ms=off keeps each file in its own stream, so damage to one does not stop the other from
    // decoding.
    test::sevenZipAdd(dir / "x.7z", dir / "source", {"-ms=off", "-mx=0"});
    // Stored without compression: the first file's bytes start right after the signature header.
    flipByteAt(dir / "x.7z", 32 + 100);
    TSevenZip zip;
    test::MessageLog log(zip);
    zip.SetSZFileName(toWide(dir / "x.7z"));
    zip.SetExtrBaseDir(toWide(dir / "out"));
    EXPECT_NE(zip.Extract(false), 0);
    // Exactly one CRC message, for the damaged item.
    EXPECT_EQ(log.count(ErrCrcError), 1U) << log.describe();
    // b-good.txt is still written in full after the CRC error on a-bad.bin.
    EXPECT_EQ(test::readFile(dir / "out/b-good.txt"), "good");
}

} // namespace
} // namespace quor::archive
