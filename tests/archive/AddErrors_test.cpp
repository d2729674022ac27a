/*
 * Checks how TSevenZip's Add fails in several cases: nothing to add, an existing self-extractor
 * target, an output it cannot create, a cancel, a file vanishing mid-run, a full disk and a
 * throwing handler. The fixture records every OnMessage call and counts OnProgress calls. Tests
 * can thus check which messages appear and whether compression started.
 */
#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "TestSupport.h"
#include "quor/archive/SevenZipArchive.h"
#include "quor/archive/WideString.h"

namespace {

namespace fs = std::filesystem;
using namespace quor::archive;
using quor::test::readFile;
using quor::test::TempDir;
using quor::test::writeFile;

// One OnMessage call: the error code, its text and the file it concerns, empty when there is none.
struct Message
{
    std::int32_t code;
    std::string text;
    std::wstring file;
};

class AddErrors : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Two 100000-byte files under Data, added with the same root and mask as a backup uses.
        writeFile(data / "a.txt", std::string(100000, 'a'));
        writeFile(data / "b.txt", std::string(100000, 'b'));
        z.SetAddRootDir(toWide(data));
        z.Files().AddString(toWide(data) + L"/*.*");
        z.SetSZFileName(toWide(dir / "b.7z"));
        z.OnMessage = [this](TSevenZip&,
                             std::int32_t code,
                             const std::string& text,
                             const std::wstring& file) {
            messages.push_back({code, text, file});
        };
        z.OnProgress = [this](TSevenZip&, const std::wstring&, std::int64_t, std::int64_t) {
            ++progressReports;
        };
    }

    TempDir dir;
    fs::path data = dir / "Data";
    TSevenZip z;
    std::vector<Message> messages;
    int progressReports = 0;
};

struct NothingCase
{
    const char* name;
    // Each entry is appended to Data's path, so "*.doc" becomes a mask that matches no file.
    std::vector<const wchar_t*> entries; // relative to Data
};

class NothingToAdd : public AddErrors, public ::testing::WithParamInterface<NothingCase>
{};

TEST_P(NothingToAdd, ReportsErrorTenAndLeavesAnOldArchiveAlone)
{
    writeFile(dir / "b.7z", "the previous backup");
    z.Files().Clear();
    for (const wchar_t* entry : GetParam().entries) {
        z.Files().AddString(toWide(data) + L"/" + entry);
    }
    // Add returns -1 instead of throwing, and the earlier b.7z is not replaced.
    EXPECT_EQ(z.Add(), -1);
    EXPECT_EQ(z.ErrCode(), ErrNoFilesToAdd);
    ASSERT_EQ(messages.size(), 1U);
    EXPECT_EQ(messages[0].code, ErrNoFilesToAdd);
    EXPECT_EQ(messages[0].text, "No files to add");
    EXPECT_EQ(messages[0].file, L"");
    EXPECT_EQ(readFile(dir / "b.7z"), "the previous backup");
    // No progress call means the engine never started.
    EXPECT_EQ(progressReports, 0);
}

INSTANTIATE_TEST_SUITE_P(Table,
                         NothingToAdd,
                         ::testing::Values(NothingCase{"emptyList", {}},
                                           NothingCase{"missingFile", {L"missing.txt"}},
                                           NothingCase{"filterMatchesNothing", {L"*.doc"}}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(AddErrors, SfxTargetThatExistsIsErrorNineWithoutTheEngine)
{
    // A first run without SFX shows the setup works and fills the volume list, which the failing
    // run must clear.
    ASSERT_EQ(z.Add(), 0);
    ASSERT_FALSE(z.NamesOfVolumesWritten().empty());
    progressReports = 0;
    writeFile(dir / "b.exe", "somebody else's program");
    z.SetSFXModule(L"/usr/lib/p7zip/7zCon.sfx");
    z.SetSFXCreate(true);
    EXPECT_NE(z.Add(), 0);
    EXPECT_EQ(z.ErrCode(), ErrCouldNotCreateSfx);
    // LastError holds the errno, EEXIST here, and the existing target is left as it was.
    EXPECT_EQ(z.LastError(), EEXIST);
    ASSERT_EQ(messages.size(), 1U);
    EXPECT_EQ(messages[0].text, "Could not create SFX");
    EXPECT_EQ(messages[0].file, toWide(dir / "b.exe"));
    EXPECT_TRUE(z.NamesOfVolumesWritten().empty());
    EXPECT_EQ(readFile(dir / "b.exe"), "somebody else's program");
    EXPECT_EQ(progressReports, 0);
}

struct OutputCase
{
    const char* name;
    const char* archive; // relative to the test folder
    int error;
    // needsNonRoot marks cases that only fail for a user without root's permission bypass.
    bool needsNonRoot;
};

class OutputCannotBeCreated : public AddErrors, public ::testing::WithParamInterface<OutputCase>
{};

TEST_P(OutputCannotBeCreated, AbortsSilentlyWithTheSystemError)
{
    const auto& c = GetParam();
    if (c.needsNonRoot && ::geteuid() == 0) {
        GTEST_SKIP() << "root writes into read-only folders";
    }
    writeFile(dir / "plain-file", "");
    fs::create_directories(dir / "readonly");
    // Read and execute only, so a non-root user cannot create files inside.
    fs::permissions(dir / "readonly", fs::perms::owner_read | fs::perms::owner_exec);
    // The snapshot shows the failed run leaves no partial file behind.
    const auto before = quor::test::snapshotTree(dir.path(), false);
    bool preProgress = false;
    z.OnPreProgress = [&](TSevenZip&, std::int64_t) { preProgress = true; };
    z.SetSZFileName(toWide(dir / c.archive));
    // These failures throw SilentAbort and post no message, unlike the errors that return a code.
    EXPECT_THROW(z.Add(), SilentAbort);
    EXPECT_EQ(z.LastError(), c.error);
    // OnPreProgress ran, so the total is reported before the output is opened.
    EXPECT_TRUE(preProgress);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(quor::test::describeDifference(before, quor::test::snapshotTree(dir.path(), false)),
              "");
}

INSTANTIATE_TEST_SUITE_P(
    Table,
    OutputCannotBeCreated,
    ::testing::Values(OutputCase{"missingFolder", "no/such/folder/b.7z", ENOENT, false},
                      OutputCase{"folderIsAFile", "plain-file/b.7z", ENOTDIR, false},
                      OutputCase{"readOnlyFolder", "readonly/b.7z", EACCES, true}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(AddErrors, CancelFromOnProgressStopsTheEngine)
{
    z.SetLZMACompressStrength(TCompressStrength::NORMAL);
    // Cancels at the first progress report, in the middle of compression.
    z.OnProgress = [](TSevenZip& sender, const std::wstring&, std::int64_t, std::int64_t) {
        sender.Cancel();
    };
    const std::int32_t result = z.Add();
    EXPECT_NE(result, 0);
    EXPECT_EQ(z.ErrCode(), ErrUserCanceled);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().text, "User canceled operation");
    // The partial archive left behind fails 7z's test.
    EXPECT_NE(quor::test::run7z({"t", (dir / "b.7z").string()}).exitCode, 0);

    // The request ends with the run: the next Add goes through.
    z.OnProgress = nullptr;
    EXPECT_EQ(z.Add(), 0);
}

TEST_F(AddErrors, CancelBeforeAddHasNoEffect)
{
    // Cancel only acts during a run; a request made before Add is dropped.
    z.Cancel();
    EXPECT_EQ(z.Add(), 0);
    EXPECT_EQ(z.ErrCode(), 0);
}

TEST_F(AddErrors, SuccessKeepsTheEarlierErrorCode)
{
    // Success doesn't reset ErrCode, so an earlier value stays.
    z.SetErrCode(ErrCrcError);
    EXPECT_EQ(z.Add(), 0);
    EXPECT_EQ(z.ErrCode(), ErrCrcError);
}

TEST_F(AddErrors, FileThatVanishesBeforeItIsReadFailsTheArchive)
{
    // Runs after the sizes are counted but before data is read, so b.txt is listed yet missing
    // when its turn comes.
    z.OnPreProgress = [this](TSevenZip&, std::int64_t) { fs::remove(data / "b.txt"); };
    EXPECT_NE(z.Add(), 0);
    EXPECT_EQ(z.ErrCode(), ErrDataError);
    EXPECT_EQ(z.LastError(), ENOENT);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().text, "Data Error");
    EXPECT_EQ(messages.back().file, toWide(data / "b.txt"));
}

TEST_F(AddErrors, FullDiskFailsTheArchive)
{
    // Every write to /dev/full fails with ENOSPC.
    z.SetSZFileName(L"/dev/full");
    EXPECT_NE(z.Add(), 0);
    EXPECT_EQ(z.LastError(), ENOSPC);
}

TEST_F(AddErrors, ExceptionFromAHandlerReachesTheCaller)
{
    z.OnAddfile = [](TSevenZip&, const std::wstring&, std::int64_t) {
        throw std::runtime_error("handler failed");
    };
    try {
        // The handler's exception must pass through Add unchanged.
        z.Add();
        FAIL() << "the handler's exception was lost";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "handler failed");
    }
    // After the exception, the object still completes a normal run.
    z.OnAddfile = nullptr;
    EXPECT_EQ(z.Add(), 0);
}

TEST_F(AddErrors, ExceptionFromOnSetAddNameReachesTheCaller)
{
    z.OnSetAddName = [](TSevenZip&, std::uint32_t, std::wstring&) {
        throw std::logic_error("bad name");
    };
    // An exception from the naming callback reaches the caller the same way.
    EXPECT_THROW(z.Add(), std::logic_error);
}

} // namespace
