/*
 * Tests TMyStreamReader on a multi-volume set and on single files, and FindLastVolumeName on
 * several sets of numbered names. The VolumeSet fixture has the 7z command line split stored,
 * incompressible data into four 100k volumes and concatenates them in whole, the single byte
 * stream the reader must present. It also installs OnOpenVolume and OnBrowseForFile handlers that
 * record every request; the first always cancels, and the second answers with browseAnswer when
 * that is set. Readers are built through owner, the component's Impl, so these handlers fire
 * during reads. Tests compare sizes, seeks and reads with whole and check which names were asked
 * for.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SevenZipImpl.h"
#include "TestBytes.h"
#include "TestSupport.h"
#include "quor/archive/WideString.h"
#include "streams/StreamReader.h"
#include "streams/VolumeNames.h"

namespace {

namespace fs = std::filesystem;
using namespace quor::archive;
namespace qabi = quor::archive::abi;
using quor::test::readFile;
using quor::test::TempDir;
using quor::test::writeFile;

// A multi-volume archive made by the 7z command line: x.7z.001 to x.7z.004.
class VolumeSet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // 350000 incompressible bytes stored with -mx0 give an archive a little over 3 × 102400 =
        // 307200 bytes, so exactly four volumes result, which the next two checks enforce.
        writeFile(dir / "src/data.bin", quor::test::incompressibleBytes(350000));
        const auto made = quor::test::run7z(
            {"a", "-mx0", "-v100k", (dir / "x.7z").string(), (dir / "src/data.bin").string()});
        ASSERT_EQ(made.exitCode, 0) << made.output;
        ASSERT_TRUE(fs::exists(dir / "x.7z.004"));
        ASSERT_FALSE(fs::exists(dir / "x.7z.005"));
        for (int i = 1; i <= 4; ++i) {
            whole += readFile(dir / ("x.7z.00" + std::to_string(i)));
        }
        // The request is always declined so that a missing volume fails at once; the name is
        // recorded for the tests to compare.
        component.OnOpenVolume = [this](std::wstring& name, bool removable, bool& cancel) {
            asked.push_back(name);
            // None of these volumes may be reported as removable.
            EXPECT_FALSE(removable);
            cancel = true;
        };
        component.OnBrowseForFile = [this](const std::wstring& title, std::wstring& name) {
            browsed.push_back(title);
            // An empty browseAnswer declines the browse by returning false.
            if (browseAnswer.empty()) {
                return false;
            }
            name = browseAnswer;
            return true;
        };
    }

    ComPtr<TMyStreamReader> reader(const fs::path& name)
    {
        // Every fixture reader is tied to owner, so the handlers set in SetUp are the ones it
        // calls.
        return makeObject<TMyStreamReader>(&owner, toWide(name), true);
    }

    static std::string
    read(TMyStreamReader& r, std::int64_t at, std::uint32_t size, qabi::HRESULT* result = nullptr)
    {
        std::string buffer(size, '\0');
        std::uint64_t position = 0;
        EXPECT_EQ(r.Seek(at, qabi::STREAM_SEEK_SET, &position), qabi::S_OK);
        std::uint32_t got = 0;
        const qabi::HRESULT hr = r.Read(buffer.data(), size, &got);
        if (result) {
            *result = hr;
        } else {
            EXPECT_EQ(hr, qabi::S_OK);
        }
        // Shrinking to got lets a short read compare with a shorter substring; three bytes left at
        // the end give a three-byte string.
        buffer.resize(got);
        return buffer;
    }

    TempDir dir;
    std::string whole;
    TSevenZip component;
    // Members are initialised in declaration order, so component already exists when owner is
    // bound to it.
    TSevenZip::Impl owner{component};
    std::vector<std::wstring> asked;
    std::vector<std::wstring> browsed;
    std::wstring browseAnswer;
};

TEST_F(VolumeSet, SizeCoversEveryVolume)
{
    auto r = reader(dir / "x.7z.001");
    std::uint64_t size = 0;
    ASSERT_EQ(r->GetSize(&size), qabi::S_OK);
    // The size covers all four volumes, not just x.7z.001.
    EXPECT_EQ(size, whole.size());
    std::uint64_t position = 0;
    EXPECT_EQ(r->Seek(-5, qabi::STREAM_SEEK_END, &position), qabi::S_OK);
    // Seeking 5 back from the end lands 5 bytes before the end of the whole set.
    EXPECT_EQ(position, whole.size() - 5);
    EXPECT_TRUE(r->multivolume());
    EXPECT_EQ(r->volumeCount(), 4U);
}

TEST_F(VolumeSet, ReadsWithinAndAcrossVolumes)
{
    auto r = reader(dir / "x.7z.001");
    constexpr std::int64_t kVolume = 100 * 1024;
    EXPECT_EQ(read(*r, 10, 100), whole.substr(10, 100));
    // Starting at 102390, the read takes 10 bytes from .001 and 10 from .002.
    EXPECT_EQ(read(*r, kVolume - 10, 20), whole.substr(kVolume - 10, 20));
    // This asks for 3 × 102400 bytes from 102405, more than remains, and gets everything up to the
    // end.
    EXPECT_EQ(read(*r, kVolume + 5, 3 * kVolume), whole.substr(kVolume + 5));
    EXPECT_EQ(read(*r, 0, static_cast<std::uint32_t>(whole.size())), whole);
    // With every volume present, neither handler is ever called.
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(browsed.empty());
}

TEST_F(VolumeSet, ReadPastTheEndGivesWhatIsLeft)
{
    auto r = reader(dir / "x.7z.001");
    std::uint64_t size = 0;
    r->GetSize(&size);
    EXPECT_EQ(read(*r, static_cast<std::int64_t>(size) - 3, 10), whole.substr(whole.size() - 3));
    // Seek accepts a position past the end, and the read there gives nothing.
    EXPECT_EQ(read(*r, static_cast<std::int64_t>(size) + 100, 10), "");
}

TEST_F(VolumeSet, TheEngineOpensTheSetThroughTheReader)
{
    auto r = reader(dir / "x.7z.001");
    // The engine reads the whole set through this one stream and sees the single stored file.
    ASSERT_EQ(owner.inA->Open(r.get(), nullptr, nullptr), qabi::S_OK);
    std::uint32_t items = 0;
    EXPECT_EQ(owner.inA->GetNumberOfItems(&items), qabi::S_OK);
    EXPECT_EQ(items, 1U);
    owner.inA->Close();
}

TEST_F(VolumeSet, MissingVolumeIsAskedForAndTheReadFailsWhenDeclined)
{
    auto r = reader(dir / "x.7z.001");
    std::uint64_t size = 0;
    // The size is taken while all volumes exist; .002 is removed afterwards, so only the read
    // finds it missing.
    ASSERT_EQ(r->GetSize(&size), qabi::S_OK);
    fs::remove(dir / "x.7z.002");
    qabi::HRESULT result = qabi::S_OK;
    read(*r, 100 * 1024 - 10, 20, &result);
    // A declined request makes the read return S_FALSE, and .002 is asked for exactly once.
    EXPECT_EQ(result, qabi::S_FALSE);
    EXPECT_EQ(asked, std::vector<std::wstring>{toWide(dir / "x.7z.002")});
}

TEST_F(VolumeSet, GapBehindTheFirstVolumeAsksForTheLastOne)
{
    fs::remove(dir / "x.7z.002");
    // With .002 gone before the reader is made, the run of volumes breaks right after .001, so the
    // reader browses for the last volume. The answer .004 does not replace .002, which the read at
    // 102390 still asks for and fails without.
    browseAnswer = toWide(dir / "x.7z.004");
    auto r = reader(dir / "x.7z.001");
    qabi::HRESULT result = qabi::S_OK;
    read(*r, 100 * 1024 - 10, 20, &result);
    EXPECT_EQ(result, qabi::S_FALSE);
    EXPECT_EQ(browsed, std::vector<std::wstring>{L"Select last volume"});
    EXPECT_EQ(asked, std::vector<std::wstring>{toWide(dir / "x.7z.002")});
}

TEST_F(VolumeSet, LoneFirstVolumeWithoutAnyoneToAskFailsCleanly)
{
    for (int i = 2; i <= 4; ++i) {
        fs::remove(dir / ("x.7z.00" + std::to_string(i)));
    }
    // With no further volumes and no browse handler, the engine's Open must fail; only its result
    // is checked.
    component.OnBrowseForFile = nullptr;
    auto r = reader(dir / "x.7z.001");
    ASSERT_NE(owner.inA->Open(r.get(), nullptr, nullptr), qabi::S_OK);
    owner.inA->Close();
}

TEST_F(VolumeSet, EmptyVolumeFailsToOpen)
{
    writeFile(dir / "x.7z.002", "");
    auto r = reader(dir / "x.7z.001");
    // An empty .002 is refused while .003 still opens, and number 0 is refused as well.
    EXPECT_FALSE(r->OpenVolume(2));
    EXPECT_TRUE(r->OpenVolume(3));
    EXPECT_FALSE(r->OpenVolume(0));
}

TEST_F(VolumeSet, VolumeAfter999IsNumbered1000)
{
    writeFile(dir / "y.7z.998", "a");
    writeFile(dir / "y.7z.999", "b");
    writeFile(dir / "y.7z.1000", "c");
    // Numbering goes from 999 to 1000 and widens past three digits rather than wrapping.
    EXPECT_EQ(FindLastVolumeName(toWide(dir / "y.7z.998")), toWide(dir / "y.7z.1000"));
    auto r = reader(dir / "y.7z.998");
    EXPECT_TRUE(r->OpenVolume(1000));
    // Volume 1000 exists, so it opens without any request.
    EXPECT_TRUE(asked.empty());
}

struct LastVolumeCase
{
    const char* name;
    std::vector<const char*> present;
    const char* start;
    // An empty string here means that no name is expected.
    const char* expected;
};

class LastVolumeName : public ::testing::TestWithParam<LastVolumeCase>
{};

TEST_P(LastVolumeName, FollowsTheUnbrokenRun)
{
    TempDir dir;
    for (const char* file : GetParam().present) {
        writeFile(dir / file, "v");
    }
    // An empty expected name compares with an empty wide string, not with the folder path.
    const std::wstring expected = *GetParam().expected ? toWide(dir / GetParam().expected) : L"";
    EXPECT_EQ(FindLastVolumeName(toWide(dir / GetParam().start)), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table,
    LastVolumeName,
    ::testing::Values(
        LastVolumeCase{"run", {"b.7z.001", "b.7z.002", "b.7z.003"}, "b.7z.001", "b.7z.003"},
        LastVolumeCase{"gap", {"b.7z.001", "b.7z.003"}, "b.7z.001", "b.7z.001"},
        LastVolumeCase{"startUnchecked", {"b.7z.002"}, "b.7z.001", "b.7z.002"},
        LastVolumeCase{"notNumbered", {"b.7z"}, "b.7z", ""}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(SourceReader, ReadsAFileAndReportsItsSize)
{
    TempDir dir;
    writeFile(dir / "f", "hello world");
    writeFile(dir / "empty", "");
    // No owner and the false flag give a plain single-file reader with no handlers.
    auto r = makeObject<TMyStreamReader>(nullptr, toWide(dir / "f"), false);
    std::uint64_t size = 0;
    EXPECT_EQ(r->GetSize(&size), qabi::S_OK);
    EXPECT_EQ(size, 11U);
    char buffer[32] = {};
    std::uint32_t got = 0;
    r->Seek(6, qabi::STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(r->Read(buffer, sizeof buffer, &got), qabi::S_OK);
    EXPECT_EQ(std::string(buffer, got), "world");
    // A read at the end gives 0 bytes and still S_OK.
    EXPECT_EQ(r->Read(buffer, sizeof buffer, &got), qabi::S_OK);
    EXPECT_EQ(got, 0U);
    std::uint64_t position = 0;
    // The failed seek still writes the current position, 11, where reading 5 bytes from 6 left it.
    EXPECT_NE(r->Seek(-1, qabi::STREAM_SEEK_SET, &position), qabi::S_OK);
    EXPECT_EQ(position, 11U);
    auto empty = makeObject<TMyStreamReader>(nullptr, toWide(dir / "empty"), false);
    // An empty file reports S_FALSE from GetSize.
    EXPECT_EQ(empty->GetSize(&size), qabi::S_FALSE);
}

TEST(SourceReader, AFileCutWhileReadingIsAnError)
{
    TempDir dir;
    writeFile(dir / "f", std::string(1000, 'x'));
    TSevenZip component;
    TSevenZip::Impl owner{component};
    std::vector<std::wstring> reported;
    component.OnMessage =
        [&](TSevenZip&, std::int32_t code, const std::string&, const std::wstring& file) {
            EXPECT_EQ(code, ErrFileChanged);
            reported.push_back(file);
        };
    auto r = makeObject<TMyStreamReader>(&owner, toWide(dir / "f"), false);
    // The reader was made when the file held 1000 bytes. The first read gets the 10 bytes left
    // after shrinking, and the next read fails and reports ErrFileChanged through OnMessage,
    // naming the file once.
    fs::resize_file(dir / "f", 10);
    char buffer[100] = {};
    std::uint32_t got = 0;
    EXPECT_EQ(r->Read(buffer, sizeof buffer, &got), qabi::S_OK);
    EXPECT_EQ(got, 10U);
    EXPECT_NE(r->Read(buffer, sizeof buffer, &got), qabi::S_OK);
    EXPECT_EQ(reported, std::vector<std::wstring>{toWide(dir / "f")});
}

} // namespace
