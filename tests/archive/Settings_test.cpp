/*
 * Checks TSevenZip's settings without archiving anything. It covers the values of a new component,
 * the fixed error texts, how SFXCreate reads the stub size and adjusts the volume size, the range
 * checks of byte setters, case-blind removal in TWideStringList_, and which 7z.so the engine
 * loader tries. The SFX tests write a stub of known size so offsets follow from it. The engine
 * tests set QUOR_SEVENZIP_LIBRARY, and the fixture clears it after each test.
 */
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "quor/archive/SevenZipArchive.h"
#include "quor/archive/WideString.h"

namespace {

using namespace quor::archive;

TEST(Settings, NewComponentHasTheDocumentedValues)
{
    TSevenZip z;
    // A new component reports -1 files, not 0.
    EXPECT_EQ(z.NumberOfFiles(), -1);
    EXPECT_EQ(z.SFXModule(), L"7z.sfx");
    EXPECT_FALSE(z.SFXCreate());
    EXPECT_EQ(z.LPPMDsize(), 10);
    EXPECT_EQ(z.LPPMDmem(), 30);
    EXPECT_EQ(z.LZMACompressType(), TCompressType::LZMA);
    EXPECT_EQ(z.LZMACompressStrength(), TCompressStrength::SAVE);
    EXPECT_EQ(z.LZMAStrength(), 0);
    EXPECT_EQ(z.VolumeSize(), 0);
    EXPECT_EQ(z.Threads(), 0U);
    EXPECT_TRUE(z.AddRootDir().empty());
    EXPECT_TRUE(z.SZFileName().empty());
    EXPECT_TRUE(z.ExtrBaseDir().empty());
    EXPECT_TRUE(z.Password().empty());
    EXPECT_TRUE(z.SevenZipComment().empty());
    EXPECT_TRUE(z.AddOptions().empty());
    EXPECT_TRUE(z.ExtractOptions().empty());
    EXPECT_EQ(z.Files().Count(), 0U);
    EXPECT_TRUE(z.ExcludedNames().empty());
    EXPECT_TRUE(z.NamesOfVolumesWritten().empty());
    EXPECT_EQ(z.ErrCode(), 0);
    EXPECT_EQ(z.LastError(), 0);
    EXPECT_EQ(z.Handle(), 0);
    EXPECT_FALSE(z.IsSFX());
    EXPECT_EQ(z.SFXOffset(), 0);
    // EnginePath is already filled after construction, which the EngineChoice tests tie to loading
    // the engine.
    EXPECT_FALSE(z.EnginePath().empty());
}

TEST(Settings, ErrorMessagesAreTheFixedTexts)
{
    // Both 14 and -1 give Unknown error.
    EXPECT_STREQ(ErrorMessage(0), "Success");
    EXPECT_STREQ(ErrorMessage(6), "User canceled operation");
    EXPECT_STREQ(ErrorMessage(7), "File is not an 7z SFX archive");
    EXPECT_STREQ(ErrorMessage(8), "SFXModule error ( Not found )");
    EXPECT_STREQ(ErrorMessage(10), "No files to add");
    EXPECT_STREQ(ErrorMessage(12), "Unsafe path");
    EXPECT_STREQ(ErrorMessage(13), "File changed while it was read");
    EXPECT_STREQ(ErrorMessage(14), "Unknown error");
    EXPECT_STREQ(ErrorMessage(-1), "Unknown error");
}

// Each row: a volume size set before SFXCreate, then a volume size set after.
struct SfxVolumeCase
{
    const char* name;
    std::int64_t volumeBefore;
    std::int64_t expectedAfterSfx;
    std::int64_t volumeAfter;
    std::int64_t expectedFinal;
};

class SfxVolumeRule : public ::testing::TestWithParam<SfxVolumeCase>
{};

// SFXCreate takes the stub size as SFXOffset (100000 here) and, per the table, raises a nonzero
// volume size that is too small to 100007.
TEST_P(SfxVolumeRule, KeepsTheStubInTheFirstVolume)
{
    const auto& c = GetParam();
    quor::test::TempDir dir;
    quor::test::writeFile(dir / "stub.sfx", std::string(100000, 'x'));
    TSevenZip z;
    z.SetSFXModule(toWide((dir / "stub.sfx").string()));
    z.SetVolumeSize(c.volumeBefore);
    z.SetSFXCreate(true);
    EXPECT_TRUE(z.SFXCreate());
    EXPECT_EQ(z.SFXOffset(), 100000);
    EXPECT_EQ(z.VolumeSize(), c.expectedAfterSfx);
    z.SetVolumeSize(c.volumeAfter);
    EXPECT_EQ(z.VolumeSize(), c.expectedFinal);
}

// Setting 50000 before SFXCreate gives 100007. Set afterwards, 100003 and 200000 are kept, 90000
// and 1 are raised to 100007, and 0 stays 0. A size of 0 before SFXCreate stays 0, and 300000 is
// kept.
INSTANTIATE_TEST_SUITE_P(
    Table,
    SfxVolumeRule,
    ::testing::Values(SfxVolumeCase{"raisedThenKept", 50000, 100007, 100003, 100003},
                      SfxVolumeCase{"belowStubRaised", 50000, 100007, 90000, 100007},
                      SfxVolumeCase{"zeroKept", 50000, 100007, 0, 0},
                      SfxVolumeCase{"noSplitting", 0, 0, 200000, 200000},
                      SfxVolumeCase{"largeKept", 300000, 300000, 1, 100007}),
    [](const auto& row) { return std::string(row.param.name); });

struct MissingModuleCase
{
    const char* name;
    bool create;
    std::size_t size;
};

class SfxModuleUnusable : public ::testing::TestWithParam<MissingModuleCase>
{};

// A missing or empty stub leaves SFXCreate off and changes neither the offset of 1234 nor the
// volume size of 10.
TEST_P(SfxModuleUnusable, LeavesSfxCreateOffAndTheOffsetAlone)
{
    quor::test::TempDir dir;
    const auto module = dir / "stub.sfx";
    if (GetParam().create) {
        quor::test::writeFile(module, std::string(GetParam().size, 'x'));
    }
    TSevenZip z;
    z.SetSFXOffset(1234);
    z.SetVolumeSize(10);
    z.SetSFXModule(toWide(module.string()));
    z.SetSFXCreate(true);
    EXPECT_FALSE(z.SFXCreate());
    EXPECT_EQ(z.SFXOffset(), 1234);
    EXPECT_EQ(z.VolumeSize(), 10);
}

INSTANTIATE_TEST_SUITE_P(Table,
                         SfxModuleUnusable,
                         ::testing::Values(MissingModuleCase{"missing", false, 0},
                                           MissingModuleCase{"empty", true, 0}),
                         [](const auto& row) { return std::string(row.param.name); });

// A folder path is not accepted as a stub.
TEST(Settings, SfxModuleThatIsAFolderIsRefused)
{
    quor::test::TempDir dir;
    TSevenZip z;
    z.SetSFXModule(toWide(dir.path().string()));
    z.SetSFXCreate(true);
    EXPECT_FALSE(z.SFXCreate());
}

// Turning SFXCreate off keeps the offset read from the stub at this path, so the test needs that
// file installed.
TEST(Settings, ClearingSfxCreateKeepsTheOffset)
{
    TSevenZip z;
    z.SetSFXModule(L"/usr/lib/p7zip/7zCon.sfx");
    z.SetSFXCreate(true);
    ASSERT_TRUE(z.SFXCreate());
    z.SetSFXCreate(false);
    EXPECT_FALSE(z.SFXCreate());
    EXPECT_EQ(z.SFXOffset(), 498192);
}

struct RangeCase
{
    const char* name;
    // Pointer to the setter under test, so one test body covers all three byte settings.
    void (TSevenZip::*setter)(std::uint8_t);
    std::uint8_t value;
    bool accepted;
};

class ByteRange : public ::testing::TestWithParam<RangeCase>
{};

TEST_P(ByteRange, RefusesValuesOutsideTheRange)
{
    const auto& c = GetParam();
    TSevenZip z;
    if (c.accepted) {
        EXPECT_NO_THROW((z.*c.setter)(c.value));
    } else {
        EXPECT_THROW((z.*c.setter)(c.value), std::out_of_range);
    }
}

// The rows put the accepted bounds at 0 to 27 for LZMAStrength, at most 31 for LPPMDmem with 0
// refused, and 2 to 32 for LPPMDsize; values outside throw std::out_of_range.
INSTANTIATE_TEST_SUITE_P(
    Table,
    ByteRange,
    ::testing::Values(RangeCase{"lzmaZero", &TSevenZip::SetLZMAStrength, 0, true},
                      RangeCase{"lzma27", &TSevenZip::SetLZMAStrength, 27, true},
                      RangeCase{"lzma28", &TSevenZip::SetLZMAStrength, 28, false},
                      RangeCase{"memZero", &TSevenZip::SetLPPMDmem, 0, false},
                      RangeCase{"mem31", &TSevenZip::SetLPPMDmem, 31, true},
                      RangeCase{"mem32", &TSevenZip::SetLPPMDmem, 32, false},
                      RangeCase{"size1", &TSevenZip::SetLPPMDsize, 1, false},
                      RangeCase{"size2", &TSevenZip::SetLPPMDsize, 2, true},
                      RangeCase{"size32", &TSevenZip::SetLPPMDsize, 32, true},
                      RangeCase{"size33", &TSevenZip::SetLPPMDsize, 33, false}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(Settings, NegativeVolumeSizeIsRefused)
{
    TSevenZip z;
    // A refused value throws and leaves the previous size in place.
    EXPECT_THROW(z.SetVolumeSize(-1), std::out_of_range);
    EXPECT_EQ(z.VolumeSize(), 0);
}

TEST(Settings, RemoveStringIgnoresCase)
{
    TWideStringList_ list;
    list.AddString(L"ALPHA");
    list.AddString(L"beta");
    list.AddString(L"gamma");
    // The match ignores case. The expected order shows the last entry moved into the removed slot,
    // so order is not kept.
    list.RemoveString(L"alpha");
    EXPECT_EQ(list.WStrings, (TWideStringArray{L"gamma", L"beta"}));
    TWideStringList_ empty;
    // Removing from an empty list does nothing and does not throw.
    empty.RemoveString(L"x");
    EXPECT_EQ(empty.Count(), 0U);
}

class EngineChoice : public ::testing::Test
{
protected:
    // Clears the variable so no later test inherits a chosen library.
    void TearDown() override { unsetenv("QUOR_SEVENZIP_LIBRARY"); }
};

TEST_F(EngineChoice, MissingLibraryIsReportedWithHowToInstallIt)
{
    // The last argument makes setenv overwrite any value already set.
    setenv("QUOR_SEVENZIP_LIBRARY", "/nonexistent/7z.so", 1);
    try {
        CheckEngine();
        FAIL() << "a missing engine was accepted";
    } catch (const EngineLoadError& e) {
        // The text, including its CRLF line break, is compared exactly.
        EXPECT_STREQ(e.what(),
                     "Could not load CreateObject function from 7z.so\r\n"
                     "Perhaps 7z.so not found (install it with: apt-get install p7zip-full)");
    }
    // Constructing the component also loads the engine, so it throws the same error.
    EXPECT_THROW(TSevenZip{}, EngineLoadError);
}

TEST_F(EngineChoice, LibraryWithoutTheEntryIsRefused)
{
    // The library loads, but per the message above the loader also needs its CreateObject entry,
    // so this is refused.
    setenv("QUOR_SEVENZIP_LIBRARY", "libm.so.6", 1);
    EXPECT_THROW(CheckEngine(), EngineLoadError);
}

TEST_F(EngineChoice, ChosenLibraryIsTheOnlyOneTried)
{
    setenv("QUOR_SEVENZIP_LIBRARY", "/usr/lib/p7zip/7z.so", 1);
    // With the variable set, the search list holds only that path.
    EXPECT_EQ(EngineSearchPaths(), std::vector<std::string>{"/usr/lib/p7zip/7z.so"});
    TSevenZip z;
    EXPECT_EQ(z.EnginePath(), "/usr/lib/p7zip/7z.so");
}

// Without the variable the list has three entries: a path ending in /7z.so, the p7zip package
// path, and the bare name left to the dynamic loader's own search. The last check needs one of
// them to load.
TEST_F(EngineChoice, DefaultOrderEndsWithThePackageAndTheBareName)
{
    unsetenv("QUOR_SEVENZIP_LIBRARY");
    const auto paths = EngineSearchPaths();
    ASSERT_EQ(paths.size(), 3U);
    EXPECT_TRUE(paths[0].ends_with("/7z.so"));
    EXPECT_EQ(paths[1], "/usr/lib/p7zip/7z.so");
    EXPECT_EQ(paths[2], "7z.so");
    EXPECT_NO_THROW(CheckEngine());
}

} // namespace
