/*
 * Runs ExtractedTreeCheck against a fixed extracted tree for each row of a table of archive
 * listings, and compares the first mismatch it reports. Each row feeds its listing in order
 * through check() and then reads firstMismatch(). The result is either no mismatch or a specific
 * message. The fixture writes the same two files before every row, so rows differ only in their
 * listings.
 */
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ExtractedTreeCheck.h"
#include "TestSupport.h"

namespace fs = std::filesystem;
using quor::core::ArchiveItem;
using quor::core::ExtractedTreeCheck;

namespace {

// A listing item for a plain file of the given size. The fourth field, false here, is the one the
// folder row sets to true.
ArchiveItem file(const std::wstring& path, std::int64_t size)
{
    return {path, size, 0, false, 0};
}

// One table row: the name used as the test name, the listing fed in order, and the expected first
// mismatch, nullopt when none.
struct TreeCase
{
    const char* name;
    std::vector<ArchiveItem> listing;
    std::optional<std::string> mismatch;
};

class ExtractedTree : public ::testing::TestWithParam<TreeCase>
{
protected:
    // What the extraction left: Default/History (5 bytes), Local State (2).
    void SetUp() override
    {
        // History holds 5 bytes, so a listed size of 7 yields "Default/History has 5 bytes instead
        // of 7".
        quor::test::writeFile(dir / "Default" / "History", "12345");
        quor::test::writeFile(dir / "Local State", "{}");
    }

    quor::test::TempDir dir;
};

// Items arrive in listing order, yet the first_by_path row expects "a" before "z". The reported
// mismatch is therefore the first by path, not the first checked.
TEST_P(ExtractedTree, FindsTheFirstFileNotLeftAsListed)
{
    ExtractedTreeCheck check(dir.path());
    for (const auto& item : GetParam().listing) {
        check.check(item);
    }
    EXPECT_EQ(check.firstMismatch(), GetParam().mismatch);
}

INSTANTIATE_TEST_SUITE_P(
    Table,
    ExtractedTree,
    ::testing::Values(
        TreeCase{"all_there", {file(L"Default/History", 5), file(L"Local State", 2)}, std::nullopt},
        TreeCase{"folders_are_not_files", {{L"Default", 0, 0, true, 0}}, std::nullopt},
        TreeCase{"missing", {file(L"Default/Cookies", 9), file(L"Local State", 2)}, "Default/Cookies is missing"},
        TreeCase{"short", {file(L"Default/History", 7)}, "Default/History has 5 bytes instead of 7"},
        TreeCase{"a_folder_where_a_file_was_listed", {file(L"Default", 0)}, "Default is missing"},
        TreeCase{"first_by_path", {file(L"z", 1), file(L"a", 1)}, "a is missing"},
        // The extraction writes a later item of the same path over an earlier one.
        TreeCase{"later_duplicate_settles_it", {file(L"Default/History", 9), file(L"Default/History", 5)}, std::nullopt},
        TreeCase{"later_duplicate_spoils_it", {file(L"Default/History", 5), file(L"Default/History", 9)},
                 "Default/History has 5 bytes instead of 9"},
        // Stored paths reach the tree the way the extraction wrote them.
        TreeCase{"dot_steps_and_leading_slash", {file(L"/./../Default/History", 5)}, std::nullopt},
        // The browser's lock entries are never restored.
        TreeCase{"lock_entries_are_not_expected", {file(L"SingletonLock", 20), file(L"Default/lockfile", 0)},
                 std::nullopt}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
