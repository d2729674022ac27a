#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "ProfileFixture.h"
#include "TestSupport.h"
#include "quor/archive/SevenZipArchive.h"
#include "quor/core/Backup.h"
#include "quor/core/Restore.h"

namespace {

namespace fs = std::filesystem;
using quor::archive::TCompressStrength;
using quor::archive::TSevenZip;
using namespace quor::test;

class ProfileAtScale : public ::testing::Test
{
protected:
    // Profile, archive and restored profile all lie in root.
    void backupAndRestore(const fs::path& root, TCompressStrength strength)
    {
        TSevenZip zip;
        quor::core::BackupRequest request;
        request.profileDir = root / "Profile";
        request.archivePath = root / "b.7z";
        request.strength = strength;
        const auto backedUp = quor::core::backupProfile(zip, request);
        ASSERT_TRUE(backedUp.succeeded()) << backedUp.message();
        const auto restored =
            quor::core::restoreProfile(zip, {root / "Restored", root / "b.7z", L""});
        ASSERT_TRUE(restored.succeeded()) << restored.message();
    }

    TempDir dir;
};

// A profile that has lived for years: IndexedDB, cache and extension folders
// with very many small files.
TEST_F(ProfileAtScale, AHundredThousandFilesRoundTripExactly)
{
    // In memory when root may mount one: the count is the point, not the
    // speed of a shared disk, where the same run takes minutes of waiting.
    const SmallFileSystem memory(dir / "memory", "3g");
    const fs::path root = memory.available() ? dir / "memory" : dir.path();
    const fs::path profile = root / "Profile";
    constexpr int kFolders = 500;
    constexpr int kFilesPerFolder = 200;
    for (int folder = 0; folder < kFolders; ++folder) {
        const fs::path path = profile / "Default" / "IndexedDB" / ("db" + std::to_string(folder));
        fs::create_directories(path);
        for (int file = 0; file < kFilesPerFolder; ++file) {
            std::ofstream(path / ("0000" + std::to_string(file) + ".ldb")) << folder << '/' << file;
        }
    }

    backupAndRestore(root, TCompressStrength::SAVE);

    EXPECT_EQ(
        describeDifference(snapshotTree(profile, false), snapshotTree(root / "Restored", false)),
        "");
}

// Bytes that mark places in a sparse file, so that a shifted or zeroed block
// shows.
struct Mark
{
    std::uint64_t offset;
    std::string text;
};

void writeMarks(const fs::path& file, const std::vector<Mark>& marks)
{
    std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
    for (const auto& mark : marks) {
        out.seekp(static_cast<std::streamoff>(mark.offset));
        out.write(mark.text.data(), static_cast<std::streamsize>(mark.text.size()));
    }
}

// Whether the file holds exactly the marks and zeros elsewhere.
std::string checkMarkedZeros(const fs::path& file, const std::vector<Mark>& marks)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<char> buffer(16U << 20U);
    std::vector<char> zeros(buffer.size(), '\0');
    std::uint64_t position = 0;
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto got = static_cast<std::uint64_t>(in.gcount());
        for (const auto& mark : marks) {
            if (mark.offset >= position && mark.offset < position + got) {
                const auto at = static_cast<std::size_t>(mark.offset - position);
                if (std::string(buffer.data() + at, mark.text.size()) != mark.text) {
                    return "mark '" + mark.text + "' is not at " + std::to_string(mark.offset);
                }
                std::memset(buffer.data() + at, 0, mark.text.size());
            }
        }
        if (std::memcmp(buffer.data(), zeros.data(), got) != 0) {
            return "unexpected bytes in the block at " + std::to_string(position);
        }
        position += got;
    }
    return "";
}

// Sizes past 4 GiB through every path of the backup and the restore; the
// restored file may come back dense, so the disk must hold it whole.
TEST_F(ProfileAtScale, ATenGiBSparseFileRoundTripsByteForByte)
{
    constexpr std::uint64_t kSize = 10ULL << 30U;
    const auto space = fs::space(dir.path());
    if (space.available < kSize + (4ULL << 30U)) {
        GTEST_SKIP() << "the restored file may take 10 GiB on disk; only "
                     << (space.available >> 20U) << " MiB are free";
    }
    const std::vector<Mark> marks{
        {0, "first bytes"}, {5ULL << 30U, "in the middle"}, {kSize - 10, "last bytes"}};
    const fs::path huge = dir / "Profile" / "Default" / "huge.bin";
    writeFile(huge, "");
    fs::resize_file(huge, kSize);
    writeMarks(huge, marks);

    backupAndRestore(dir.path(), TCompressStrength::FAST);

    const fs::path restored = dir / "Restored" / "Default" / "huge.bin";
    ASSERT_EQ(fs::file_size(restored), kSize);
    EXPECT_EQ(checkMarkedZeros(restored, marks), "");
}

} // namespace
