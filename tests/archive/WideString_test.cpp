/*
 * Tests the conversion between file-name bytes and wide strings, the splitting of paths into
 * folder, name, base and extension, and the text of volume numbers. Valid UTF-8 becomes its code
 * points. In the table, every byte that is not part of a valid sequence becomes one wide character
 * equal to 0xEF00 plus the byte, so 0xE9 becomes 0xEFE9, and toBytes turns such characters back
 * into the same bytes.
 */
#include <string>

#include <gtest/gtest.h>

#include "quor/archive/WideString.h"
#include "text/PathPieces.h"

namespace {

using namespace quor::archive;

struct BytesCase
{
    const char* name;
    std::string bytes;
    std::wstring wide;
};

class NameBytes : public ::testing::TestWithParam<BytesCase>
{};

TEST_P(NameBytes, ConvertBothWaysWithoutLoss)
{
    EXPECT_EQ(toWide(GetParam().bytes), GetParam().wide);
    // The reverse direction must restore every escaped byte exactly.
    EXPECT_EQ(toBytes(GetParam().wide), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Table,
    NameBytes,
    ::testing::Values(
        BytesCase{"ascii", "History", L"History"},
        BytesCase{"twoByte", "caf\xc3\xa9", L"caf\u00e9"},
        BytesCase{"fourByte", "\xf0\x9f\x98\x80", L"\U0001F600"},
        BytesCase{"latin1Byte", "caf\xe9", std::wstring(L"caf") + wchar_t(0xEFE9)},
        BytesCase{"overlongSlash", "\xc0\xaf", {wchar_t(0xEFC0), wchar_t(0xEFAF)}},
        BytesCase{"encodedSurrogate",
                  "\xed\xa0\x80",
                  {wchar_t(0xEFED), wchar_t(0xEFA0), wchar_t(0xEF80)}},
        BytesCase{"truncatedSequence", "a\xe2\x82", {L'a', wchar_t(0xEFE2), wchar_t(0xEF82)}},
        BytesCase{"escapeLookalike",
                  "\xee\xbf\xa9",
                  {wchar_t(0xEFEE), wchar_t(0xEFBF), wchar_t(0xEFA9)}}),
    [](const auto& row) { return std::string(row.param.name); });

// Archives written before the tool took the engine's escapes used U+DC80..U+DCFF.
TEST(NameBytes, EarlierEscapesStillGiveBackTheirBytes)
{
    // 0xDCE9 still gives back the byte 0xE9, its low eight bits.
    EXPECT_EQ(toBytes(std::wstring(L"caf") + wchar_t(0xDCE9)), "caf\xe9");
}

struct PieceCase
{
    const char* name;
    const wchar_t* path;
    // The folder keeps its trailing slash and is empty when the path has none.
    const wchar_t* folder;
    const wchar_t* file;
    const wchar_t* extension;
};

class PathPieces : public ::testing::TestWithParam<PieceCase>
{};

TEST_P(PathPieces, SplitAtTheLastSlashAndDot)
{
    const auto& c = GetParam();
    EXPECT_EQ(folderPart(c.path), c.folder);
    EXPECT_EQ(namePart(c.path), c.file);
    EXPECT_EQ(extensionOf(c.path), c.extension);
    // The base keeps the folder and name, so adding the extension rebuilds the full path.
    EXPECT_EQ(baseOf(c.path) + extensionOf(c.path), c.path);
}

INSTANTIATE_TEST_SUITE_P(
    Table,
    PathPieces,
    ::testing::Values(PieceCase{"plain", L"/b/backup.7z", L"/b/", L"backup.7z", L".7z"},
                      PieceCase{"volume", L"/b/backup.7z.001", L"/b/", L"backup.7z.001", L".001"},
                      PieceCase{"dotInFolder", L"/b.d/backup", L"/b.d/", L"backup", L""},
                      PieceCase{"colonIsAName", L"c:backup", L"", L"c:backup", L""},
                      PieceCase{"noFolder", L"x.7z", L"", L"x.7z", L".7z"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(VolumeNumbers, PadToThreeDigits)
{
    EXPECT_EQ(volumeNumberText(1), L"001");
    EXPECT_EQ(volumeNumberText(12), L"012");
    EXPECT_EQ(volumeNumberText(999), L"999");
    // 1000 widens to four digits rather than being cut to three.
    EXPECT_EQ(volumeNumberText(1000), L"1000");
}

} // namespace
