/*
 * Tables for the stored-path helpers. cleanStoredPath turns an archive's stored name into
 * components meant to stay below the extraction folder, and joinComponents puts them back
 * together. isLinkTargetInside judges a link target from the number of folders between the
 * extraction folder and the link. Each row names the input and the expected result, so a new case
 * is one more row.
 */
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "extract/StoredPath.h"

namespace quor::archive::extract {
namespace {

struct CleanCase
{
    std::string_view name;
    std::wstring_view stored;
    std::wstring_view cleaned; // empty: refused
};

class CleanStoredPath : public ::testing::TestWithParam<CleanCase>
{};

TEST_P(CleanStoredPath, KeepsTheTargetBelowTheExtractionFolder)
{
    // Compares the joined result, so each expected text uses forward slashes between the kept
    // pieces.
    EXPECT_EQ(joinComponents(cleanStoredPath(GetParam().stored)), GetParam().cleaned);
}

// Leading slashes and a leading drive prefix are dropped, while a colon later in the path stays.
// Parent and dot steps are dropped rather than resolved, so a/../../x keeps a and gives a/x.
// Backslashes take part in dropping parent steps (..\\..\\x.txt gives x.txt), yet a\\b.txt stays
// one name. A NUL inside the name refuses it.
INSTANTIATE_TEST_SUITE_P(
    Table,
    CleanStoredPath,
    ::testing::Values(
        CleanCase{"plain", L"Default/Cookies", L"Default/Cookies"},
        CleanCase{"absolute", L"/etc/passwd", L"etc/passwd"},
        CleanCase{"doubleSlashAbsolute", L"//host/share/x", L"host/share/x"},
        CleanCase{"parent", L"../x", L"x"},
        CleanCase{"innerParent", L"a/../../x", L"a/x"},
        CleanCase{"dotComponents", L"./a/./b", L"a/b"},
        CleanCase{"drive", L"C:x.txt", L"x.txt"},
        CleanCase{"driveAbsolute", L"C:/x.txt", L"x.txt"},
        CleanCase{"backslashParents", L"..\\..\\x.txt", L"x.txt"},
        CleanCase{"backslashInside", L"a/..\\b", L"a/b"},
        CleanCase{"literalBackslash", L"a\\b.txt", L"a\\b.txt"},
        CleanCase{"leadingBackslash", L"\\abs", L"abs"},
        CleanCase{"colonLater", L"a/C:/b", L"a/C:/b"},
        CleanCase{"spacesAndLetters", L"Ordner mit Ä/файл 1.txt", L"Ordner mit Ä/файл 1.txt"},
        CleanCase{"hidden", L".config/.x", L".config/.x"},
        CleanCase{"onlyDots", L"../..", L""},
        CleanCase{"onlySlash", L"/", L""},
        CleanCase{"empty", L"", L""},
        CleanCase{"nul", std::wstring_view(L"a\0b", 3), L""}),
    [](const auto& row) { return std::string(row.param.name); });

struct LinkCase
{
    std::string_view name;
    std::size_t depth; // folders between the extraction folder and the link
    std::wstring_view target;
    bool inside;
};

class LinkTarget : public ::testing::TestWithParam<LinkCase>
{};

TEST_P(LinkTarget, StaysInsideTheExtractionFolder)
{
    EXPECT_EQ(isLinkTargetInside(GetParam().depth, GetParam().target), GetParam().inside);
}

// Leading .. steps are allowed up to depth, so ../../x is inside from depth 2 but not from depth
// 1. The climbAfterDescent rows show a .. after a named step is refused even where counting levels
// would keep it inside, as with s/../x from depth 2. Absolute, backslash-parent and empty targets
// are refused too.
INSTANTIATE_TEST_SUITE_P(Table,
                         LinkTarget,
                         ::testing::Values(LinkCase{"sibling", 0, L"file", true},
                                           LinkCase{"below", 0, L"a/b", true},
                                           LinkCase{"self", 0, L".", true},
                                           LinkCase{"upWithinDepth", 2, L"../../x", true},
                                           LinkCase{"upPastTop", 1, L"../../x", false},
                                           LinkCase{"upFromTop", 0, L"../outside", false},
                                           LinkCase{"absolute", 3, L"/etc", false},
                                           LinkCase{"climbAfterDescent", 1, L"s/../..", false},
                                           LinkCase{
                                               "climbAfterDescentShallow", 2, L"s/../x", false},
                                           LinkCase{"backslashUp", 0, L"..\\outside", false},
                                           LinkCase{"empty", 1, L"", false}),
                         [](const auto& row) { return std::string(row.param.name); });

// Leading, doubled and trailing slashes yield no empty components.
TEST(SplitPath, DropsEmptyPieces)
{
    EXPECT_EQ(splitPath(L"/a//b/"), (PathComponents{L"a", L"b"}));
}

// A parent step, an embedded slash and an empty name each fail; an ordinary name passes.
TEST(PlainComponent, RefusesWhatWouldMoveThePath)
{
    EXPECT_TRUE(isPlainComponent(L"name"));
    EXPECT_FALSE(isPlainComponent(L".."));
    EXPECT_FALSE(isPlainComponent(L"a/b"));
    EXPECT_FALSE(isPlainComponent(L""));
}

} // namespace
} // namespace quor::archive::extract
