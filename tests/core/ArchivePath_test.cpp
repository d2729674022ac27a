/*
 * Pins down how a typed archive path is cleaned and resolved. SanitizeArchivePath is checked
 * against a table: quotes are dropped anywhere, spaces are removed from the final name but kept in
 * folder names, and a trailing separator keeps the whole text as a folder.
 * resolveExistingArchivePath keeps a quoted path as written when a file exists there. Otherwise it
 * falls back to the cleaned path, and so it does when only a folder has that name.
 */
#include "TestSupport.h"
#include "quor/core/ArchivePath.h"

#include <gtest/gtest.h>

using quor::core::resolveExistingArchivePath;
using quor::core::SanitizeArchivePath;

namespace {

struct SanitizeCase
{
    const char* name;
    const wchar_t* text;
    const wchar_t* expected;
};

class SanitizeArchivePathTable : public ::testing::TestWithParam<SanitizeCase>
{
};

TEST_P(SanitizeArchivePathTable, CleansTheEditText)
{
    EXPECT_EQ(SanitizeArchivePath(GetParam().text), GetParam().expected);
}

// In the colon row, "a b:c d.7z" becomes "ab:cd.7z": only the spaces go, and the colon stays.
INSTANTIATE_TEST_SUITE_P(
    Table,
    SanitizeArchivePathTable,
    ::testing::Values(
        SanitizeCase{"empty", L"", L""},
        SanitizeCase{"plain_path_unchanged", L"/home/u/backup.7z", L"/home/u/backup.7z"},
        SanitizeCase{"bare_name", L"backup.7z", L"backup.7z"},
        SanitizeCase{"quoted_name_with_spaces", L"\"/home/u/My Backups/profile backup.7z\"",
                     L"/home/u/My Backups/profilebackup.7z"},
        SanitizeCase{"folder_with_spaces_kept", L"/home/u/My Backups/backup.7z", L"/home/u/My Backups/backup.7z"},
        SanitizeCase{"every_space_in_name_goes", L"/t/ a b  c .7z", L"/t/abc.7z"},
        SanitizeCase{"quote_inside_name_goes", L"/t/ba\"ck.7z", L"/t/back.7z"},
        SanitizeCase{"colon_is_an_ordinary_character", L"/t/a b:c d.7z", L"/t/ab:cd.7z"},
        SanitizeCase{"trailing_separator_keeps_folder", L"\"/t/x y/\"", L"/t/x y/"},
        SanitizeCase{"only_quotes", L"\"\"", L""}),
    [](const auto& row) { return std::string(row.param.name); });

// The space is kept here only because a real file has exactly that name.
TEST(ResolveExistingArchivePath, TakesAnExistingFileWhoseNameHasSpaces)
{
    quor::test::TempDir dir;
    const auto file = dir / "profile backup.7z";
    quor::test::writeFile(file, "x");
    const std::wstring typed = L"\"" + file.wstring() + L"\"";

    EXPECT_EQ(resolveExistingArchivePath(typed), file.wstring());
}

TEST(ResolveExistingArchivePath, FallsBackToTheCleanedPathWhenNothingIsThere)
{
    quor::test::TempDir dir;
    const std::wstring typed = L"\"" + (dir / "new backup.7z").wstring() + L"\"";

    // No such file exists, so the space is dropped from the name and "new backup.7z" becomes
    // "newbackup.7z".
    EXPECT_EQ(resolveExistingArchivePath(typed), (dir / "newbackup.7z").wstring());
}

TEST(ResolveExistingArchivePath, IgnoresAFolderOfThatName)
{
    quor::test::TempDir dir;
    std::filesystem::create_directory(dir / "a b");

    // A folder does not count as an existing archive, so "a b" is cleaned to "ab".
    EXPECT_EQ(resolveExistingArchivePath((dir / "a b").wstring()), (dir / "ab").wstring());
}

} // namespace
