/*
 * Archives a 5 GiB sparse file next to a one-byte file. It checks that the 64-bit size survives
 * progress reporting and the archive itself, as listed by the 7z tool.
 */
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "quor/archive/SevenZipArchive.h"
#include "quor/archive/WideString.h"

namespace {

namespace fs = std::filesystem;
using namespace quor::archive;

// Sizes past 4 GiB must survive every 64-bit path: scan, progress, streams
// and the engine's own listing.
TEST(ArchiveLargeFile, FiveGiBFileKeepsItsSize)
{
    quor::test::TempDir dir;
    quor::test::writeFile(dir / "Data/small", "s");
    {
        // The empty file made here is then extended by resize_file to 5 × 2^30 bytes without
        // writing any data.
        std::ofstream sparse(dir / "Data/huge.bin", std::ios::binary);
    }
    constexpr std::uint64_t kSize = 5368709120ULL;
    fs::resize_file(dir / "Data/huge.bin", kSize);

    TSevenZip z;
    z.SetLZMACompressStrength(TCompressStrength::FAST);
    z.SetAddRootDir(toWide(dir / "Data"));
    z.Files().AddString(toWide(dir / "Data") + L"/*.*");
    z.SetSZFileName(toWide(dir / "b.7z"));
    std::int64_t maxProgress = 0;
    std::int64_t lastPosition = 0;
    z.OnPreProgress = [&](TSevenZip&, std::int64_t total) { maxProgress = total; };
    z.OnProgress = [&](TSevenZip&, const std::wstring&, std::int64_t position, std::int64_t) {
        lastPosition = position;
    };
    ASSERT_EQ(z.Add(), 0);
    // The total counts both files: 5368709120 bytes plus the 1 byte of small.
    EXPECT_EQ(maxProgress, static_cast<std::int64_t>(kSize + 1));
    // A position above 2^32 shows that progress did not wrap at 32 bits.
    EXPECT_GT(lastPosition, static_cast<std::int64_t>(1ULL << 32));

    const auto listing = quor::test::run7z({"l", "-slt", (dir / "b.7z").string()});
    ASSERT_EQ(listing.exitCode, 0) << listing.output;
    EXPECT_NE(listing.output.find("Size = 5368709120"), std::string::npos) << listing.output;
}

} // namespace
