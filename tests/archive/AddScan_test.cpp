/*
 * Runs TSevenZip::Add over a fixed six-file tree, using a table of root folders, entry masks and
 * AddOpts. It then lists the written archive with the 7z command line and compares the stored
 * paths with each row's expected names. Placeholders in a row are expanded against the per-test
 * TempDir before they reach the component. Each run also checks that the total reported through
 * OnPreProgress equals the sum of the Size fields 7z lists, and that `7z t` accepts the archive.
 */
#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ArchiveListing.h"
#include "TestSupport.h"
#include "quor/archive/SevenZipArchive.h"
#include "quor/archive/WideString.h"

namespace {

namespace fs = std::filesystem;
using namespace quor::archive;
using quor::test::TempDir;
using quor::test::writeFile;

std::wstring replaceAll(std::wstring text, const std::wstring& what, const std::wstring& with)
{
    for (auto at = text.find(what); at != std::wstring::npos;
         at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
    return text;
}

// Each row runs Add over a small tree, {data} standing for its Data folder
// (and {DATA} for the same path in capitals); {rel} is that path without its
// leading "/".
struct ScanCase
{
    const char* name;
    // Passed to SetAddRootDir after expansion; an empty root makes stored names keep the whole
    // path without its leading slash.
    const wchar_t* root;
    std::vector<const wchar_t*> entries;
    AddOpts options;
    // Stored paths in any order; both sides are sorted before the comparison.
    std::vector<std::string> expected;
};

class AddScan : public ::testing::TestWithParam<ScanCase>
{
protected:
    // The files are 1 to 6 bytes in size, 21 bytes in all, and their names cover an upper-case
    // extension, a double extension and no extension, so each row's expected list shows which mask
    // rules applied.
    void SetUp() override
    {
        writeFile(dir / "Data/a.txt", "a");
        writeFile(dir / "Data/b.TXT", "bb");
        writeFile(dir / "Data/c.txt.bak", "ccc");
        writeFile(dir / "Data/noext", "dddd");
        writeFile(dir / "Data/Sub/b.txt", "eeeee");
        writeFile(dir / "Data/Sub/deep/c.txt", "ffffff");
    }

    // {DATA} becomes the whole path upper-cased with towupper, so "/tmp/x/Data" becomes
    // "/TMP/X/DATA" and a root can differ from the entries only in case.
    std::wstring expand(const wchar_t* text) const
    {
        const std::wstring data = toWide(dir / "Data");
        std::wstring s = replaceAll(text, L"{data}", data);
        std::wstring upper = data;
        std::transform(
            upper.begin(), upper.end(), upper.begin(), [](wchar_t c) { return std::towupper(c); });
        s = replaceAll(s, L"{DATA}", upper);
        return s;
    }

    TempDir dir;
};

TEST_P(AddScan, StoresTheExpectedNames)
{
    const auto& c = GetParam();
    TSevenZip z;
    z.SetAddRootDir(expand(c.root));
    z.SetAddOptions(c.options);
    for (const wchar_t* entry : c.entries) {
        z.Files().AddString(expand(entry));
    }
    z.SetSZFileName(toWide(dir / "out.7z"));
    // -1 can never equal a sum of listed sizes, so a run that never calls OnPreProgress fails the
    // check below.
    std::int64_t maxProgress = -1;
    z.OnPreProgress = [&](TSevenZip&, std::int64_t total) { maxProgress = total; };
    ASSERT_EQ(z.Add(), 0);

    const auto listing = quor::test::listArchive(dir / "out.7z");
    ASSERT_TRUE(listing.ok) << listing.output;
    std::vector<std::string> expected;
    // The listing drops the leading "/" of absolute paths, so "/tmp/x/Data" becomes "tmp/x/Data"
    // for {rel}.
    const std::string rel = (dir / "Data").string().substr(1);
    std::int64_t expectedTotal = 0;
    for (std::string name : c.expected) {
        if (const auto at = name.find("{rel}"); at != std::string::npos) {
            // 5 is the length of "{rel}"; only its first occurrence is replaced.
            name.replace(at, 5, rel);
        }
        expected.push_back(name);
    }
    // storedPaths walks a std::map, whose string order is the same as std::sort's, so both lists
    // are in one order.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(quor::test::storedPaths(listing), expected);
    for (const auto& [path, item] : listing.items) {
        // Every listed item counts, folders included, because the figure is compared with the
        // total Add announced before writing.
        expectedTotal += std::stoll(item["Size"]);
    }
    EXPECT_EQ(maxProgress, expectedTotal);
    EXPECT_EQ(quor::test::run7z({"t", (dir / "out.7z").string()}).exitCode, 0);
}

const AddOpts kRecurse{AddRecurseDirs};

// Every item of the tree, named below Data.
const std::vector<std::string> kWholeTree{
    "a.txt", "b.TXT", "c.txt.bak", "noext", "Sub", "Sub/b.txt", "Sub/deep", "Sub/deep/c.txt"};

// Rows without AddRecurseDirs store Sub but nothing inside it. The *.txt row leaves out b.TXT and
// c.txt.bak, so the extension match counts case and looks only after the last dot. A lone * takes
// only names without a dot, here noext and Sub.
INSTANTIATE_TEST_SUITE_P(
    Table,
    AddScan,
    ::testing::Values(
        ScanCase{"rootStripped",
                 L"{data}",
                 {L"{data}/*.*"},
                 kRecurse,
                 kWholeTree},
        ScanCase{"rootInCapitalsStillMatches",
                 L"{DATA}",
                 {L"{data}/*.*"},
                 kRecurse,
                 kWholeTree},
        ScanCase{"rootWithTrailingSlash",
                 L"{data}/",
                 {L"{data}/*.*"},
                 {},
                 {"a.txt", "b.TXT", "c.txt.bak", "noext", "Sub"}},
        ScanCase{"withoutRecursion",
                 L"{data}",
                 {L"{data}/*.*"},
                 {},
                 {"a.txt", "b.TXT", "c.txt.bak", "noext", "Sub"}},
        ScanCase{"subfolderEntryUnderRoot",
                 L"{data}",
                 {L"{data}/Sub/*.*"},
                 {},
                 {"Sub", "Sub/b.txt", "Sub/deep"}},
        ScanCase{"noRootKeepsThePath",
                 L"",
                 {L"{data}/Sub/*.*"},
                 {},
                 {"{rel}/Sub", "{rel}/Sub/b.txt", "{rel}/Sub/deep"}},
        ScanCase{"includeDriveLetterHasNoLetterOnLinux",
                 L"",
                 {L"{data}/Sub/*.*"},
                 {AddIncludeDriveLetter},
                 {"{rel}/Sub", "{rel}/Sub/b.txt", "{rel}/Sub/deep"}},
        ScanCase{"extensionFilterCountsCase",
                 L"{data}",
                 {L"{data}/*.txt"},
                 kRecurse,
                 {"a.txt", "Sub", "Sub/b.txt", "Sub/deep", "Sub/deep/c.txt"}},
        ScanCase{
            "loneStarTakesFilesWithoutExtension", L"{data}", {L"{data}/*"}, {}, {"noext", "Sub"}},
        ScanCase{"storeOnlyFilename",
                 L"{data}",
                 {L"{data}/*.*"},
                 {AddRecurseDirs, AddStoreOnlyFilename},
                 {"a.txt", "b.TXT", "c.txt.bak", "noext", "b.txt", "c.txt"}},
        ScanCase{"storeOnlyFilenameKeepsTheEntryFolder",
                 L"",
                 {L"{data}/Sub/*.txt"},
                 {AddStoreOnlyFilename},
                 {"Sub", "b.txt"}},
        ScanCase{"namedEntriesAndAMissingOne",
                 L"{data}",
                 {L"{data}/a.txt", L"{data}/Sub", L"{data}/missing"},
                 {},
                 {"a.txt", "Sub"}},
        ScanCase{"twoEntriesInListOrder",
                 L"{data}",
                 {L"{data}/Sub/deep/*.*", L"{data}/noext"},
                 {},
                 {"Sub/deep", "Sub/deep/c.txt", "noext"}}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
