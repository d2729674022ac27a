/*
 * Tests TMyStreamWriter, which writes an archive either to one file or to numbered volumes of a
 * fixed size. It is built with an error sink, a target name, a volume size where 0 means a single
 * file, and a flag that appends behind an existing stub. The tests cover how writes fill volumes,
 * seeking back across a volume boundary, file modes, errors and how they stick, the final time
 * stamp and mode, and whether the 7z command line accepts the result. Seek origins are passed as
 * numbers: 0 from the start, 1 from the current position, 2 from the end.
 */
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "TestSupport.h"
#include "quor/archive/WideString.h"
#include "streams/StreamWriter.h"

namespace {

namespace fs = std::filesystem;
using namespace quor::archive;
namespace qabi = quor::archive::abi;
using quor::test::readFile;
using quor::test::TempDir;
using quor::test::writeFile;

// Cycles a to z, so each byte's value reflects its position modulo 26 (byte 27 is 'b'), and bytes
// that land in the wrong place show up in comparisons.
std::string pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>('a' + i % 26);
    }
    return bytes;
}

unsigned modeOf(const fs::path& p)
{
    struct stat st
    {};

    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    // The mask keeps the permission bits and the setuid, setgid and sticky bits, and drops the
    // file type.
    return st.st_mode & 07777U;
}

struct SplitCase
{
    const char* name;
    std::uint64_t volumeSize;
    std::vector<std::uint32_t> writes;
    std::vector<std::string> expectedNames;
    std::vector<std::size_t> expectedSizes;
};

class WriterSplit : public ::testing::TestWithParam<SplitCase>
{};

TEST_P(WriterSplit, FillsNumberedVolumesInOrder)
{
    const auto& c = GetParam();
    TempDir dir;
    std::int32_t lastError = 0;
    std::string written;
    {
        auto writer =
            makeObject<TMyStreamWriter>(&lastError, toWide(dir / "b.7z"), c.volumeSize, false);
        for (std::uint32_t size : c.writes) {
            // Each chunk continues the pattern where the previous one stopped, so all the chunks
            // together equal pattern of the total size.
            const std::string chunk = pattern(written.size() + size).substr(written.size());
            std::uint32_t processed = 0;
            ASSERT_EQ(writer->Write(chunk.data(), size, &processed), 0);
            EXPECT_EQ(processed, size);
            written += chunk;
        }
        std::vector<std::wstring> expectedNames;
        for (const auto& name : c.expectedNames) {
            expectedNames.push_back(toWide(dir / name));
        }
        // Names lists every volume written, in order.
        EXPECT_EQ(writer->Names(), expectedNames);
    }
    // The volumes are read back only after the writer's scope has ended.
    std::string joined;
    for (std::size_t i = 0; i < c.expectedNames.size(); ++i) {
        const std::string part = readFile(dir / c.expectedNames[i]);
        EXPECT_EQ(part.size(), c.expectedSizes[i]) << c.expectedNames[i];
        joined += part;
    }
    EXPECT_EQ(joined, written);
    EXPECT_EQ(lastError, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table,
    WriterSplit,
    ::testing::Values(
        SplitCase{"single", 0, {250}, {"b.7z"}, {250}},
        SplitCase{"threeVolumes", 100, {250}, {"b.7z.001", "b.7z.002", "b.7z.003"}, {100, 100, 50}},
        SplitCase{"endsOnBoundary", 100, {200}, {"b.7z.001", "b.7z.002"}, {100, 100}},
        SplitCase{"smallWrites", 100, {60, 60, 0, 60}, {"b.7z.001", "b.7z.002"}, {100, 80}},
        SplitCase{"emptyWrite", 100, {0}, {"b.7z.001"}, {0}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(Writer, SeekBackRewritesTheFirstVolume)
{
    TempDir dir;
    {
        auto writer = makeObject<TMyStreamWriter>(nullptr, toWide(dir / "b.7z"), 100, false);
        const std::string data = pattern(250);
        writer->Write(data.data(), 250, nullptr);
        std::uint64_t position = 0;
        // The seek goes back to 98, so the next 4 bytes put XY at the end of .001 and ZW at the
        // start of .002.
        ASSERT_EQ(writer->Seek(98, 0, &position), 0);
        EXPECT_EQ(position, 98U);
        writer->Write("XYZW", 4, nullptr);
        ASSERT_EQ(writer->Seek(0, 2, &position), 0);
        // The overwrite did not grow the stream, whose end is still 250.
        EXPECT_EQ(position, 250U);
    }
    EXPECT_EQ(readFile(dir / "b.7z.001").substr(98), "XY");
    EXPECT_EQ(readFile(dir / "b.7z.002").substr(0, 2), "ZW");
}

TEST(Writer, AppendsBehindAnSfxStub)
{
    TempDir dir;
    const std::string stub = pattern(1000);
    writeFile(dir / "b.exe", stub);
    {
        // With the flag set, writing starts at the end of the existing 1000-byte stub.
        auto writer = makeObject<TMyStreamWriter>(nullptr, toWide(dir / "b.exe"), 0, true);
        std::uint64_t position = 0;
        writer->Seek(0, 1, &position);
        EXPECT_EQ(position, 1000U);
        writer->Write("7z", 2, nullptr);
    }
    EXPECT_EQ(readFile(dir / "b.exe"), stub + "7z");
    // Only b.exe is left in the folder, with no volume or extra file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 1);
}

TEST(Writer, NewArchivesAreReadableByTheOwnerOnly)
{
    TempDir dir;
    writeFile(dir / "old.7z", "previous backup");
    // The old file is made readable by everyone first, so the check below shows that replacing it
    // resets the mode.
    fs::permissions(dir / "old.7z",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                        fs::perms::others_read);
    {
        auto fresh = makeObject<TMyStreamWriter>(nullptr, toWide(dir / "new.7z"), 0, false);
        auto replaced = makeObject<TMyStreamWriter>(nullptr, toWide(dir / "old.7z"), 0, false);
    }
    EXPECT_EQ(modeOf(dir / "new.7z"), 0600U);
    EXPECT_EQ(modeOf(dir / "old.7z"), 0600U);
    // Opening an existing target truncates it.
    EXPECT_EQ(readFile(dir / "old.7z"), "");
}

TEST(Writer, MissingFolderAbortsSilentlyWithTheSystemError)
{
    TempDir dir;
    std::int32_t lastError = 0;
    // Creation fails, stores errno in lastError and throws SilentAbort, leaving nothing in the
    // folder.
    EXPECT_THROW(makeObject<TMyStreamWriter>(&lastError, toWide(dir / "no/such/b.7z"), 0, false),
                 SilentAbort);
    EXPECT_EQ(lastError, ENOENT);
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(Writer, FailedWriteFailsEveryLaterWrite)
{
    std::int32_t lastError = 0;
    {
        // On Linux, every write to /dev/full fails with ENOSPC.
        auto writer = makeObject<TMyStreamWriter>(&lastError, L"/dev/full", 0, false);
        std::uint32_t processed = 99;
        EXPECT_NE(writer->Write("abc", 3, &processed), 0);
        // processed is reset to 0 when the write fails.
        EXPECT_EQ(processed, 0U);
        // After one failure, even a zero-length write fails.
        EXPECT_NE(writer->Write("", 0, &processed), 0);
        EXPECT_EQ(writer->MyLastError(), ENOSPC);
        EXPECT_FALSE(writer->Close());
    }
    EXPECT_EQ(lastError, ENOSPC);
}

TEST(Writer, FinalStampKeepsNanosecondsAndMode)
{
    TempDir dir;
    const timespec mtime{1700000000, 123456789};
    {
        auto writer = makeObject<TMyStreamWriter>(nullptr, toWide(dir / "f"), 0, false);
        writer->Write("data", 4, nullptr);
        // Close applies the stamp: its nanosecond time and mode 0640 replace the 0600 the file was
        // created with.
        writer->SetFinalStamp(FileStamp{mtime, 0640});
        EXPECT_TRUE(writer->Close());
    }

    struct stat st
    {};

    ASSERT_EQ(::stat((dir / "f").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, mtime.tv_sec);
    EXPECT_EQ(st.st_mtim.tv_nsec, mtime.tv_nsec);
    EXPECT_EQ(st.st_mode & 07777U, 0640U);
}

TEST(Writer, VolumesAreAcceptedByThe7zCommandLine)
{
    TempDir dir;
    writeFile(dir / "src/data.bin", pattern(300000));
    ASSERT_EQ(
        quor::test::run7z({"a", "-mx0", (dir / "ref.7z").string(), (dir / "src/data.bin").string()})
            .exitCode,
        0);
    const std::string archive = readFile(dir / "ref.7z");
    {
        auto writer = makeObject<TMyStreamWriter>(nullptr, toWide(dir / "copy.7z"), 65536, false);
        // 10000-byte chunks do not line up with 65536, so some writes straddle volume boundaries.
        for (std::size_t done = 0; done < archive.size(); done += 10000) {
            const auto size =
                static_cast<std::uint32_t>(std::min<std::size_t>(10000, archive.size() - done));
            ASSERT_EQ(writer->Write(archive.data() + done, size, nullptr), 0);
        }
    }
    // 300000 stored bytes exceed 4 × 65536 = 262144, so there must be a fifth volume.
    EXPECT_TRUE(fs::exists(dir / "copy.7z.005"));
    const auto result = quor::test::run7z({"t", (dir / "copy.7z.001").string()});
    EXPECT_EQ(result.exitCode, 0) << result.output;
}

} // namespace
