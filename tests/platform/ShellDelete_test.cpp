/*
 * Tests ShellDelete on a profile-like folder. A path that ends in a wildcard pattern removes the
 * matching entries below its folder, while a plain path removes that file or the whole folder. The
 * result is true only when something matched and everything matched was deleted, and the folder
 * that holds a pattern is kept. remainingNames and without build the lists of relative paths that
 * the pattern table compares.
 */
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "TestSupport.h"
#include "quor/platform/ShellDelete.h"

namespace fs = std::filesystem;
using quor::platform::ShellDelete;
using quor::test::snapshotTree;
using quor::test::TempDir;
using quor::test::writeFile;

namespace {

// A profile-like folder: names with and without dots, hidden files, subfolders.
void makeFolder(const fs::path& dir)
{
    writeFile(dir / "Local State", "{}");
    writeFile(dir / "a.txt", "a");
    writeFile(dir / "ab.txt", "ab");
    writeFile(dir / "b.log", "b");
    writeFile(dir / ".hidden", "h");
    writeFile(dir / "Default" / "History", "h");
    writeFile(dir / "Default" / "Cache" / "data_1", "c");
    fs::create_directories(dir / "Empty");
}

// The relative paths come in the snapshot's order, and the expected lists have to follow that
// order.
std::vector<std::string> remainingNames(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& [name, entry] : snapshotTree(dir, false)) {
        names.push_back(name);
    }
    return names;
}

struct PatternCase
{
    const char* name;
    const char* pattern; // below the folder
    bool result;
    std::vector<std::string> remaining;
};

class ShellDeletePattern : public ::testing::TestWithParam<PatternCase>
{};

TEST_P(ShellDeletePattern, DeletesExactlyTheMatches)
{
    const auto& row = GetParam();
    TempDir tmp;
    const fs::path dir = tmp / "Profile";
    makeFolder(dir);
    EXPECT_EQ(ShellDelete(dir / row.pattern), row.result);
    // The folder named before the pattern survives even when all of its content is deleted.
    ASSERT_TRUE(fs::is_directory(dir));
    EXPECT_EQ(remainingNames(dir), row.remaining);
}

// Every path makeFolder creates, in byte order ("." and capitals before small letters), because
// the comparison with remainingNames is order-sensitive.
const std::vector<std::string> kEverything{".hidden",
                                           "Default",
                                           "Default/Cache",
                                           "Default/Cache/data_1",
                                           "Default/History",
                                           "Empty",
                                           "Local State",
                                           "a.txt",
                                           "ab.txt",
                                           "b.log"};

// names is taken by value; every entry listed in gone is dropped and the order is kept.
std::vector<std::string> without(std::vector<std::string> names,
                                 const std::vector<std::string>& gone)
{
    std::erase_if(names, [&](const std::string& n) {
        return std::find(gone.begin(), gone.end(), n) != gone.end();
    });
    return names;
}

// "*.*" also matches names without a dot, such as Default and Empty, so it empties the folder just
// as "*" does, and "D*.*" takes Default with everything under it. "?" stands for exactly one
// character, so "?.txt" leaves ab.txt. No match, including a name that differs only in case,
// returns false and leaves everything.
INSTANTIATE_TEST_SUITE_P(
    Table,
    ShellDeletePattern,
    ::testing::Values(
        PatternCase{"star_dot_star_empties_folder", "*.*", true, {}},
        PatternCase{"star_empties_folder", "*", true, {}},
        PatternCase{"suffix", "*.txt", true, without(kEverything, {"a.txt", "ab.txt"})},
        PatternCase{"question_mark", "?.txt", true, without(kEverything, {"a.txt"})},
        PatternCase{
            "prefix_dot_star_takes_dotless_names",
            "D*.*",
            true,
            without(kEverything,
                    {"Default", "Default/Cache", "Default/Cache/data_1", "Default/History"})},
        PatternCase{"nothing_matches", "*.tmp", false, kEverything},
        PatternCase{"case_matters", "A.TXT", false, kEverything}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ShellDelete, PatternInMissingFolderIsFalseAndDeletesNothing)
{
    TempDir tmp;
    makeFolder(tmp / "Profile");
    const auto before = snapshotTree(tmp.path());
    // A pattern below a missing folder, one or several levels down, gives false, and the snapshot
    // shows nothing changed.
    EXPECT_FALSE(ShellDelete(tmp / "Profile" / "User Data" / "Default" / "Cache" / "*.*"));
    EXPECT_FALSE(ShellDelete(tmp / "Missing" / "*.*"));
    EXPECT_EQ(quor::test::describeDifference(before, snapshotTree(tmp.path())), "");
}

TEST(ShellDelete, SymlinksInsideAreRemovedTheirTargetsKept)
{
    TempDir tmp;
    makeFolder(tmp / "Outside");
    const auto outsideBefore = snapshotTree(tmp / "Outside");
    writeFile(tmp / "Profile" / "file", "x");
    // Links to a folder and to a file, one nested in sub and one dangling, are all removed as
    // links; the Outside snapshot shows that nothing they point to was touched.
    fs::create_directory_symlink(tmp / "Outside", tmp / "Profile" / "dirlink");
    fs::create_symlink(tmp / "Outside" / "a.txt", tmp / "Profile" / "filelink");
    fs::create_directories(tmp / "Profile" / "sub");
    fs::create_directory_symlink(tmp / "Outside", tmp / "Profile" / "sub" / "deeper");
    fs::create_symlink(tmp / "nowhere", tmp / "Profile" / "dangling");

    EXPECT_TRUE(ShellDelete(tmp / "Profile" / "*.*"));

    EXPECT_TRUE(fs::is_empty(tmp / "Profile"));
    EXPECT_EQ(quor::test::describeDifference(outsideBefore, snapshotTree(tmp / "Outside")), "");
}

TEST(ShellDelete, WholeFolderOrFile)
{
    TempDir tmp;
    makeFolder(tmp / "Profile");
    writeFile(tmp / "keep", "k");
    EXPECT_TRUE(ShellDelete(tmp / "Profile"));
    EXPECT_FALSE(fs::exists(tmp / "Profile"));
    EXPECT_TRUE(ShellDelete(tmp / "keep"));
    EXPECT_FALSE(fs::exists(tmp / "keep"));
    // Deleting something that no longer exists returns false.
    EXPECT_FALSE(ShellDelete(tmp / "keep"));
}

TEST(ShellDelete, ReportsWhatCouldNotBeDeletedAndDeletesTheRest)
{
    // Root ignores the missing write permission, so the failure could not be provoked.
    if (geteuid() == 0) {
        GTEST_SKIP() << "root may delete from read-only folders";
    }
    TempDir tmp;
    writeFile(tmp / "Profile" / "locked" / "inner", "i");
    writeFile(tmp / "Profile" / "free", "f");
    // Without write permission on locked, inner cannot be removed; the pattern still deletes free
    // and reports false.
    fs::permissions(tmp / "Profile" / "locked", fs::perms::owner_read | fs::perms::owner_exec);

    EXPECT_FALSE(ShellDelete(tmp / "Profile" / "*.*"));

    EXPECT_TRUE(fs::exists(tmp / "Profile" / "locked" / "inner"));
    EXPECT_FALSE(fs::exists(tmp / "Profile" / "free"));
}

} // namespace
