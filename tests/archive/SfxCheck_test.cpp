/*
 * Tests how TSevenZip finds a 7z archive inside a self-extracting file. SetUp writes one small
 * file under source and has the 7z command line build a self-extracting backup.exe from it, which
 * each test copies or replaces. Together the tests check that SFXCheck accepts a name ending in
 * .exe in any letter case and rejects other names, and that Extract locates an archive placed
 * behind a large stub without being given an offset.
 */
#include <cstdint>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "ExtractTestSupport.h"

namespace quor::archive {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

class SfxCheck : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::writeFile(m_dir / "source/inside.txt", "from the sfx");
        test::sevenZipAdd(m_dir / "backup.exe", m_dir / "source", {"-sfx"});
    }

    // Each test gets its own temporary folder, so the copies and outputs of one test never meet
    // another's.
    TempDir m_dir;
    TSevenZip m_zip;
};

TEST_F(SfxCheck, OnlyExeNamesAreChecked)
{
    fs::copy_file(m_dir / "backup.exe", m_dir / "backup.bin");
    // The offset is preset so the checks below can show that a rejected name leaves the previous
    // offset in place.
    m_zip.SetSFXOffset(5);
    EXPECT_FALSE(m_zip.SFXCheck(toWide(m_dir / "backup.bin")));
    EXPECT_FALSE(m_zip.IsSFX());
    EXPECT_EQ(m_zip.SFXOffset(), 5);
}

TEST_F(SfxCheck, ExeNameInAnyCaseFindsTheArchiveBehindTheLinuxStub)
{
    fs::copy_file(m_dir / "backup.exe", m_dir / "BACKUP.ExE");
    EXPECT_TRUE(m_zip.SFXCheck(toWide(m_dir / "BACKUP.ExE")));
    EXPECT_TRUE(m_zip.IsSFX());
    // The archive follows the packaged stub directly, so the offset it is found at equals the stub
    // file's size.
    EXPECT_EQ(m_zip.SFXOffset(),
              static_cast<std::int64_t>(fs::file_size("/usr/lib/p7zip/7zCon.sfx")));
}

TEST_F(SfxCheck, ArchiveInsideTheScanWindowExtracts)
{
    // A stub of 120000 bytes, as a Windows module would be.
    test::sevenZipAdd(m_dir / "plain.7z", m_dir / "source");
    // 120000 zero bytes and then a plain archive; no SFXCheck is called, so Extract must find the
    // offset 120000 by itself.
    test::writeFile(m_dir / "windows.exe",
                    std::string(120000, '\0') + test::readFile(m_dir / "plain.7z"));
    m_zip.SetSZFileName(toWide(m_dir / "windows.exe"));
    m_zip.SetExtrBaseDir(toWide(m_dir / "out"));
    // Zero is the result expected from a successful extraction.
    EXPECT_EQ(m_zip.Extract(false), 0);
    EXPECT_EQ(m_zip.SFXOffset(), 120000);
    EXPECT_EQ(test::readFile(m_dir / "out/inside.txt"), "from the sfx");
}

} // namespace
} // namespace quor::archive
