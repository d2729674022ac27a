/*
 * Extracts an archive of four 200000-byte files, stored without compression and not solid, while
 * handlers throw or cancel, or while writes fail under a lowered file size limit. Each test checks
 * that the run ends with the right error or exception. It also checks that the same component
 * works for the next run.
 */
#include <csignal>
#include <filesystem>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>
#include <sys/resource.h>

#include "ExtractTestSupport.h"

namespace quor::archive {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Counts the entries of /proc/self/fd; the iterator's own descriptor shows up in both counts, so
// comparing two counts still reveals descriptors left open.
std::size_t openDescriptors()
{
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

// An archive of several files, each large enough for progress reports.
class ControlArchive : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int i = 0; i < 4; ++i) {
            test::writeFile(m_dir / "source" / ("file" + std::to_string(i)),
                            std::string(200000, static_cast<char>('a' + i)));
        }
        test::sevenZipAdd(m_dir / "x.7z", m_dir / "source", {"-ms=off", "-mx=0"});
        m_zip.SetSZFileName(toWide(m_dir / "x.7z"));
        m_zip.SetExtrBaseDir(toWide(m_dir / "out"));
    }

    TempDir m_dir;
    TSevenZip m_zip;
    // Declared after m_zip, so it is constructed after the component it watches and destroyed
    // before it.
    test::MessageLog m_log{m_zip};
};

struct HandlerError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

TEST_F(ControlArchive, HandlerExceptionPassesThroughAfterTheArchiveIsClosed)
{
    const std::size_t before = openDescriptors();
    m_zip.OnProgress = [](TSevenZip&, const std::wstring&, std::int64_t, std::int64_t) {
        throw HandlerError("from the window");
    };
    EXPECT_THROW(m_zip.Extract(false), HandlerError);
    // Equal counts show the archive file was closed before the exception left Extract.
    EXPECT_EQ(openDescriptors(), before);
    // The component is usable again.
    m_zip.OnProgress = nullptr;
    EXPECT_EQ(m_zip.Extract(false), 0) << m_log.describe();
    EXPECT_EQ(test::readFile(m_dir / "out/file3"), std::string(200000, 'd'));
}

TEST_F(ControlArchive, RenameHandlerExceptionPassesThrough)
{
    m_zip.OnSetExtractName = [](TSevenZip&, std::uint32_t, std::wstring&) {
        throw HandlerError("rename");
    };
    EXPECT_THROW(m_zip.Extract(false), HandlerError);
}

TEST_F(ControlArchive, CancelFromAProgressHandlerStopsTheRun)
{
    m_zip.OnProgress = [](TSevenZip& z, const std::wstring&, std::int64_t, std::int64_t) {
        z.Cancel();
    };
    EXPECT_NE(m_zip.Extract(false), 0);
    EXPECT_EQ(m_log.count(ErrUserCanceled), 1U) << m_log.describe();
    EXPECT_EQ(m_zip.ErrCode(), ErrUserCanceled);
    // The request ended with its run.
    m_zip.OnProgress = nullptr;
    // The cancelled run may have left files in out; overwrite lets this run replace them.
    m_zip.SetExtractOptions({ExtractOverwrite});
    EXPECT_EQ(m_zip.Extract(false), 0) << m_log.describe();
}

TEST_F(ControlArchive, CancelBetweenRunsStopsTheNextRun)
{
    m_zip.Cancel();
    EXPECT_NE(m_zip.Extract(false), 0);
    EXPECT_EQ(m_log.count(ErrUserCanceled), 1U) << m_log.describe();
    // A Cancel made while no run is active is kept for the next run, which stops before writing
    // file3.
    EXPECT_FALSE(fs::exists(m_dir / "out/file3"));
}

// The file size limit stands in for a full disk: writes fail with EFBIG.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // Ignoring SIGXFSZ makes a write past the limit fail with EFBIG instead of ending the
        // process.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit limited = m_saved;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }

    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, SIG_DFL);
    }

    // A copy would restore the saved limit a second time on destruction.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    FileSizeLimit(FileSizeLimit&&) = delete;
    FileSizeLimit& operator=(FileSizeLimit&&) = delete;

private:
    rlimit m_saved{};
};

TEST_F(ControlArchive, FailedWriteIsReportedNotIgnored)
{
    std::int32_t result = 0;
    {
        // 50000 bytes is below each 200000-byte file, so a write fails partway through the first
        // file; the block lifts the limit before the checks.
        const FileSizeLimit limit(50000);
        result = m_zip.Extract(false);
    }
    EXPECT_NE(result, 0);
    EXPECT_EQ(m_log.count(ErrCouldNotCreateFile), 1U) << m_log.describe();
    EXPECT_EQ(m_zip.LastError(), EFBIG);
}

} // namespace
} // namespace quor::archive
