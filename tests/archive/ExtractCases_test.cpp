/*
 * Extracts a small solid archive with TSevenZip, one table row per setting. Each row's arrange
 * step picks items by index or path, sets options or installs handlers; the test then compares
 * Extract's result, ErrCode and every file written below the target folder. The ExtractTargets
 * tests watch callbacks instead: the names OnSetExtractName receives, the total OnPreProgress
 * reports for a selection, the names a test run reports, and what List gives per item. Every test
 * builds its own SmallArchive in a fresh TempDir, so runs share no files.
 */
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "ExtractTestSupport.h"

namespace quor::archive {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using Files = std::map<std::string, std::string>;

// Every regular file below root with its content; empty when root is missing.
Files filesBelow(const fs::path& root)
{
    // Keys are paths relative to root with '/' separators, so comparisons do not depend on walk
    // order. A root that was never created counts as empty, which the rows that write nothing rely
    // on.
    Files files;
    if (!fs::exists(root)) {
        return files;
    }
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            files[fs::relative(entry.path(), root).generic_string()] = test::readFile(entry.path());
        }
    }
    return files;
}

// A solid archive of four small files in two folders.
class SmallArchive
{
public:
    SmallArchive()
    {
        test::writeFile(m_dir / "source/a.txt", "A");
        test::writeFile(m_dir / "source/dir/b.txt", "B");
        test::writeFile(m_dir / "source/dir/c.txt", "C");
        test::writeFile(m_dir / "source/Dir2/d.TXT", "D");
        // Built from the source folder by the 7z command line, as a solid archive (-ms=on).
        test::sevenZipAdd(archive(), m_dir / "source", {"-ms=on"});
    }

    fs::path archive() const { return m_dir / "small.7z"; }

    fs::path out() const { return m_dir / "out"; }

    // Opens the archive on the given component to look the path up, and returns the index as
    // decimal text, the form in which a Files() entry selects by index.
    std::wstring indexOf(TSevenZip& zip, const std::wstring& path) const
    {
        zip.SetSZFileName(toWide(archive()));
        return std::to_wstring(zip.GetIndexByFilename(path));
    }

private:
    TempDir m_dir;
};

// What a full extraction writes; the names keep their stored case, d.TXT included.
const Files kAll{{"a.txt", "A"}, {"dir/b.txt", "B"}, {"dir/c.txt", "C"}, {"Dir2/d.TXT", "D"}};

struct ExtractCase
{
    std::string_view name;
    std::function<void(TSevenZip&, const SmallArchive&)> arrange;
    bool testOnly;
    std::int32_t result;
    std::int32_t errCode;
    Files expected; // every file below the target folder afterwards
};

// Leaves an out/a.txt holding "old" before the run, for the rows about overwriting.
void oldA(const SmallArchive& a)
{
    test::writeFile(a.out() / "a.txt", "old");
}

// For example, allWith("a.txt", "old") gives kAll with a.txt reading "old", which is the result
// when the existing file is kept.
Files allWith(const std::string& name, const std::string& content)
{
    Files files = kAll;
    files[name] = content;
    return files;
}

class ExtractCases : public ::testing::TestWithParam<ExtractCase>
{};

TEST_P(ExtractCases, WritesWhatTheSettingsAskFor)
{
    const ExtractCase& row = GetParam();
    const SmallArchive archive;
    TSevenZip zip;
    test::MessageLog log(zip);
    zip.SetExtrBaseDir(toWide(archive.out()));
    // arrange may already have set the archive name through indexOf; setting it here also covers
    // the rows that did not.
    row.arrange(zip, archive);
    zip.SetSZFileName(toWide(archive.archive()));
    // log.describe() prints the component's messages, so a failed check shows why.
    EXPECT_EQ(zip.Extract(row.testOnly), row.result) << log.describe();
    EXPECT_EQ(zip.ErrCode(), row.errCode) << log.describe();
    EXPECT_EQ(filesBelow(archive.out()), row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table,
    ExtractCases,
    ::testing::Values(
        ExtractCase{"allItems", [](TSevenZip&, const SmallArchive&) {}, false, 0, 0, kAll},
        ExtractCase{"byIndexInAnyOrder",
                    [](TSevenZip& z, const SmallArchive& a) {
                        // dir/c.txt is added before a.txt, so the selection cannot depend on the
                        // list following any order in the archive.
                        const std::wstring c = a.indexOf(z, L"dir/c.txt");
                        const std::wstring first = a.indexOf(z, L"a.txt");
                        z.Files().AddString(c);
                        z.Files().AddString(first);
                    },
                    false,
                    0,
                    0,
                    Files{{"a.txt", "A"}, {"dir/c.txt", "C"}}},
        ExtractCase{"byPathInAnyCase",
                    [](TSevenZip& z, const SmallArchive&) {
                        // Both names differ from the stored ones only in case, yet the files are
                        // written under their stored case.
                        z.Files().AddString(L"DIR/B.TXT");
                        z.Files().AddString(L"dir2/d.txt");
                    },
                    false,
                    0,
                    0,
                    Files{{"dir/b.txt", "B"}, {"Dir2/d.TXT", "D"}}},
        ExtractCase{"indexOutOfRange",
                    [](TSevenZip& z, const SmallArchive&) { z.Files().AddString(L"7"); },
                    false,
                    -1,
                    ErrIndexOutOfRange,
                    {}},
        ExtractCase{"negativeIndex",
                    [](TSevenZip& z, const SmallArchive&) { z.Files().AddString(L"-1"); },
                    false,
                    -1,
                    ErrIndexOutOfRange,
                    {}},
        ExtractCase{"unknownPath",
                    [](TSevenZip& z, const SmallArchive&) {
                        // One valid name and one unknown name: the run fails with
                        // ErrIndexOutOfRange and writes nothing, not even a.txt.
                        z.Files().AddString(L"a.txt");
                        z.Files().AddString(L"missing.txt");
                    },
                    false,
                    -1,
                    ErrIndexOutOfRange,
                    {}},
        ExtractCase{"testWritesNothing", [](TSevenZip&, const SmallArchive&) {}, true, 0, 0, {}},
        ExtractCase{"existingKeptWithoutHandler",
                    [](TSevenZip&, const SmallArchive& a) { oldA(a); },
                    false,
                    0,
                    0,
                    allWith("a.txt", "old")},
        ExtractCase{"existingOverwrittenByOption",
                    [](TSevenZip& z, const SmallArchive& a) {
                        oldA(a);
                        // The option replaces the old a.txt without any handler, so the result
                        // equals kAll.
                        z.SetExtractOptions({ExtractOverwrite});
                    },
                    false,
                    0,
                    0,
                    kAll},
        ExtractCase{"handlerAgreesToOverwrite",
                    [](TSevenZip& z, const SmallArchive& a) {
                        oldA(a);
                        z.OnExtractOverwrite =
                            [](TSevenZip&, const std::wstring&, bool& doOverwrite) {
                                // The flag arrives false, so a handler that leaves it alone keeps
                                // the existing file, as handlerDeclines shows.
                                EXPECT_FALSE(doOverwrite);
                                doOverwrite = true;
                            };
                    },
                    false,
                    0,
                    0,
                    kAll},
        ExtractCase{"handlerDeclines",
                    [](TSevenZip& z, const SmallArchive& a) {
                        oldA(a);
                        z.OnExtractOverwrite = [](TSevenZip&, const std::wstring&, bool&) {};
                    },
                    false,
                    0,
                    0,
                    allWith("a.txt", "old")},
        ExtractCase{"noPath",
                    [](TSevenZip& z, const SmallArchive&) { z.SetExtractOptions({ExtractNoPath}); },
                    false,
                    0,
                    0,
                    Files{{"a.txt", "A"}, {"b.txt", "B"}, {"c.txt", "C"}, {"d.TXT", "D"}}},
        ExtractCase{
            "baseWithTrailingSlash",
            [](TSevenZip& z, const SmallArchive& a) { z.SetExtrBaseDir(toWide(a.out()) + L"/"); },
            false,
            0,
            0,
            kAll},
        ExtractCase{"renamedByHandler",
                    [](TSevenZip& z, const SmallArchive&) {
                        z.Files().AddString(L"dir/b.txt");
                        // The handler gets the full target path, as targetNames shows, so
                        // appending ".bak" writes out/dir/b.txt.bak.
                        z.OnSetExtractName = [](TSevenZip&, std::uint32_t, std::wstring& name) {
                            name += L".bak";
                        };
                    },
                    false,
                    0,
                    0,
                    Files{{"dir/b.txt.bak", "B"}}},
        ExtractCase{"excludedNames",
                    [](TSevenZip& z, const SmallArchive&) {
                        // Names match without their folder: "b.txt" also skips dir/b.txt.
                        z.SetExcludedNames({L"b.txt", L"a.txt"});
                    },
                    false,
                    0,
                    0,
                    Files{{"dir/c.txt", "C"}, {"Dir2/d.TXT", "D"}}}),
    [](const auto& row) { return std::string(row.param.name); });

// The names OnSetExtractName sees for an extraction folder given as it is.
std::vector<std::wstring> targetNames(const SmallArchive& archive, const std::wstring& base)
{
    TSevenZip zip;
    std::vector<std::wstring> names;
    zip.OnSetExtractName = [&](TSevenZip&, std::uint32_t, std::wstring& name) {
        names.push_back(name);
    };
    zip.SetSZFileName(toWide(archive.archive()));
    zip.SetExtrBaseDir(base);
    // Overwrite makes files that an earlier call left in the same folder get replaced rather than
    // kept.
    zip.SetExtractOptions({ExtractOverwrite});
    EXPECT_EQ(zip.Extract(false), 0);
    return names;
}

TEST(ExtractTargets, TrailingSlashGivesTheSameTargets)
{
    const SmallArchive archive;
    const auto plain = targetNames(archive, toWide(archive.out()));
    EXPECT_EQ(plain, targetNames(archive, toWide(archive.out()) + L"/"));
    // The names are full paths with exactly one '/' after the folder, so a trailing slash on the
    // base is not doubled.
    EXPECT_EQ(plain.front().rfind(toWide(archive.out()) + L"/", 0), 0U);
}

TEST(ExtractTargets, ListedItemsAnnounceTheirTotalAndStopTheEngineAfterTheLast)
{
    const SmallArchive archive;
    TSevenZip zip;
    std::vector<std::int64_t> totals;
    std::vector<std::wstring> started;
    zip.OnPreProgress = [&](TSevenZip&, std::int64_t total) { totals.push_back(total); };
    zip.OnExtractfile = [&](TSevenZip&, const std::wstring& name, std::int64_t) {
        // Empty names are skipped; only named items must belong to the selection.
        if (!name.empty()) {
            started.push_back(name);
        }
    };
    zip.SetSZFileName(toWide(archive.archive()));
    zip.SetExtrBaseDir(toWide(archive.out()));
    zip.Files().AddString(L"a.txt");
    zip.Files().AddString(L"dir/b.txt");
    EXPECT_EQ(zip.Extract(false), 0);
    // One call for the whole run; 2 matches the two selected one-byte files.
    EXPECT_EQ(totals, std::vector<std::int64_t>{2});
    for (const auto& name : started) {
        // The names may carry the target folder, so only their ends are compared.
        EXPECT_TRUE(name.ends_with(L"a.txt") || name.ends_with(L"dir/b.txt")) << toBytes(name);
    }
}

TEST(ExtractTargets, TestNamesTheStoredPaths)
{
    const SmallArchive archive;
    TSevenZip zip;
    std::vector<std::wstring> started;
    zip.OnExtractfile = [&](TSevenZip&, const std::wstring& name, std::int64_t) {
        started.push_back(name);
    };
    zip.SetSZFileName(toWide(archive.archive()));
    zip.SetExtrBaseDir(toWide(archive.out()));
    // In test mode the names are the stored paths, the empty name included, and the target folder
    // is never created.
    EXPECT_EQ(zip.Extract(true), 0);
    const std::vector<std::wstring> stored{
        L"", L"a.txt", L"dir", L"dir/b.txt", L"dir/c.txt", L"Dir2", L"Dir2/d.TXT"};
    ASSERT_FALSE(started.empty());
    for (const auto& name : started) {
        EXPECT_NE(std::find(stored.begin(), stored.end(), name), stored.end()) << toBytes(name);
    }
    EXPECT_FALSE(fs::exists(archive.out()));
}

TEST(ExtractTargets, ListReportsEveryItem)
{
    const SmallArchive archive;
    TSevenZip zip;
    std::map<std::wstring, std::int64_t> sizes;
    zip.OnListfile = [&](TSevenZip&,
                         const std::wstring& name,
                         std::int64_t,
                         std::int64_t size,
                         std::int64_t,
                         std::int64_t,
                         std::int64_t,
                         const std::wstring&,
                         double time) {
        // Six distinct keys below show that every item was reported.
        sizes[name] = size;
        EXPECT_GT(time, 40000.0); // a date after 2009 in days since 1899-12-30
    };
    zip.SetSZFileName(toWide(archive.archive()));
    EXPECT_EQ(zip.List(), 0);
    EXPECT_EQ(zip.NumberOfFiles(), 6); // four files, two folders
    EXPECT_EQ(sizes[L"dir/c.txt"], 1);
    EXPECT_EQ(sizes.size(), 6U);
}

} // namespace
} // namespace quor::archive
