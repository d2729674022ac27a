/*
 * Exercises listArchive and testArchive against an archive written by the external 7z command, not
 * by the code under test. SetUp builds a source tree with a 1234-byte History, a Local State with
 * a fixed modification time, and an empty folder, then stores it without compression. The tests
 * list that archive, test it before and after one flipped byte, and list a plain text file.
 */
#include "ProfileFixture.h"
#include "TestSupport.h"
#include "quor/core/Restore.h"

#include <algorithm>
#include <array>
#include <fcntl.h>
#include <sys/stat.h>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using quor::archive::TSevenZip;
using namespace quor::test;

namespace {

class ArchiveInspection : public ::testing::Test
{
protected:
    void SetUp() override
    {
        writeFile(dir / "src" / "Default" / "History", std::string(1234, 'h'));
        writeFile(dir / "src" / "Local State", "{}");
        fs::create_directories(dir / "src" / "Default" / "Empty");
        // Access and modification times are both set to one fixed second, so the listed time is
        // known.
        const std::array<timespec, 2> times{timespec{1600000000, 0}, timespec{1600000000, 0}};
        ::utimensat(AT_FDCWD, (dir / "src" / "Local State").c_str(), times.data(), 0);
        // Running inside src with "*" stores paths relative to it, such as Default/History, and
        // -mx=0 stores the data uncompressed.
        const auto made = runProcess({"7z", "a", "-t7z", "-mx=0", archive.string(), "*"}, dir / "src");
        ASSERT_EQ(made.exitCode, 0) << made.output;
    }

    TempDir dir;
    fs::path archive = dir / "a.7z";
    TSevenZip zip;
};

TEST_F(ArchiveInspection, ListsNamesSizesKindsAndTimes)
{
    std::vector<quor::core::ArchiveItem> items;

    const auto outcome = quor::core::listArchive(zip, archive, L"", items);

    ASSERT_TRUE(outcome.succeeded()) << outcome.message();
    // Four items: the two files plus the Default and Default/Empty folders.
    ASSERT_EQ(items.size(), 4U);
    auto find = [&](const std::wstring& path) {
        return *std::find_if(items.begin(), items.end(), [&](const auto& i) { return i.path == path; });
    };
    EXPECT_EQ(find(L"Default/History").size, 1234);
    EXPECT_FALSE(find(L"Default/History").isFolder);
    EXPECT_TRUE(find(L"Default/Empty").isFolder);
    // 2020-09-13 12:26:40 UTC, as local days since 1899-12-30: within a day of it whatever the zone.
    EXPECT_NEAR(find(L"Local State").modified, 44087.518518, 1.0);
}

TEST_F(ArchiveInspection, TestPassesASoundArchiveAndNamesTheDamagedFile)
{
    EXPECT_TRUE(quor::core::testArchive(zip, archive, L"").succeeded());

    std::string bytes = readFile(archive);
    // XOR with 1 flips the lowest bit of byte 40, which lies past the 7z format's fixed 32-byte
    // start header.
    bytes.at(40) = static_cast<char>(bytes.at(40) ^ 0x01);
    writeFile(archive, bytes);
    const auto outcome = quor::core::testArchive(zip, archive, L"");

    EXPECT_FALSE(outcome.succeeded());
    EXPECT_NE(outcome.message().find("CRC Error: Default/History"), std::string::npos) << outcome.message();
}

TEST_F(ArchiveInspection, ListOfSomethingElseSaysWhy)
{
    writeFile(archive, "not an archive");
    std::vector<quor::core::ArchiveItem> items;

    const auto outcome = quor::core::listArchive(zip, archive, L"", items);

    EXPECT_FALSE(outcome.succeeded());
    EXPECT_NE(outcome.message().find("is not a 7z archive"), std::string::npos) << outcome.message();
    // A failed list leaves the output vector empty.
    EXPECT_TRUE(items.empty());
}

} // namespace
