/*
 * Exercises copyTree and replaceWithCopy on real temporary trees. copyTree fills a destination
 * that is missing or empty and returns a CopyTreeResult with a status, a message and a failed
 * path. Through CopyTreeOptions a caller can skip relative paths and receive byte progress, and a
 * progress handler that returns false cancels the copy. Trees are compared with snapshotTree and
 * describeDifference, where an empty difference means they match.
 */
#include <array>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "TestSupport.h"
#include "quor/platform/CopyTree.h"

namespace fs = std::filesystem;
using quor::platform::copyTree;
using quor::platform::CopyTreeOptions;
using quor::platform::CopyTreeProgress;
using quor::platform::CopyTreeResult;
using quor::platform::replaceWithCopy;
using quor::test::describeDifference;
using quor::test::readFile;
using quor::test::snapshotTree;
using quor::test::TempDir;
using quor::test::writeFile;

namespace {

void setMtime(const fs::path& p, std::int64_t seconds)
{
    // The access time gets whole seconds and the modification time a nanosecond part;
    // AT_SYMLINK_NOFOLLOW sets the times of a link itself rather than of its target.
    const std::array<timespec, 2> times{timespec{seconds, 0}, timespec{seconds, 123456789}};
    ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times.data(), AT_SYMLINK_NOFOLLOW), 0) << p;
}

// A browser profile's awkward cases: hidden and read-only entries, an empty
// folder, links inside, outside, dangling and looping, a file larger than
// one copy chunk.
void buildAwkwardTree(const fs::path& root)
{
    writeFile(root / "Local State", "{}");
    writeFile(root / ".hidden", "secret");
    // 3 << 20 is 3,145,728 bytes, the file larger than one copy chunk.
    writeFile(root / "Default" / "History", std::string(3U << 20U, 'h'));
    writeFile(root / "Default" / "Preferences", "prefs");
    fs::create_directories(root / "Default" / "Empty Folder");
    writeFile(root / "Default" / "read-only", "ro");
    fs::permissions(root / "Default" / "read-only", fs::perms::owner_read | fs::perms::group_read);
    // Written before Locked is made read-only, since no file could be created in it afterwards.
    writeFile(root / "Locked" / "inside", "in a read-only folder");
    setMtime(root / "Locked" / "inside", 1'000'000'000);
    fs::permissions(root / "Locked", fs::perms::owner_read | fs::perms::owner_exec);
    writeFile(root / "tool.sh", "#!/bin/sh\n");
    fs::permissions(root / "tool.sh", fs::perms::owner_all);
    fs::create_symlink("Default/Preferences", root / "link-inside");
    fs::create_symlink("/etc/passwd", root / "link-outside");
    fs::create_symlink("missing-target", root / "link-dangling");
    // A link to its own folder: a copy that followed links would recurse without end.
    fs::create_symlink(".", root / "Default" / "link-loop");
    setMtime(root / "Default" / "History", 1'500'000'000);
    // The link's own time, checked on the copy further down.
    setMtime(root / "link-inside", 1'400'000'000);
}

TEST(CopyTree, CopiesEveryKindOfEntryExactly)
{
    TempDir tmp;
    buildAwkwardTree(tmp / "source");

    const auto result = copyTree(tmp / "source", tmp / "copy");

    ASSERT_TRUE(result.copied()) << result.message;
    EXPECT_EQ(describeDifference(snapshotTree(tmp / "source"), snapshotTree(tmp / "copy")), "");

    struct stat st
    {};

    // lstat reads the copied link itself, so this checks that the link's time was kept, not its
    // target's.
    ASSERT_EQ(lstat((tmp / "copy" / "link-inside").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1'400'000'000);
}

TEST(CopyTree, FillsAnEmptyFolderAndTakesTheSourceMode)
{
    TempDir tmp;
    writeFile(tmp / "source" / "a", "a");
    fs::permissions(tmp / "source",
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    // An existing empty destination is accepted and then takes the source folder's mode.
    fs::create_directories(tmp / "copy");

    ASSERT_TRUE(copyTree(tmp / "source", tmp / "copy").copied());
    EXPECT_EQ(readFile(tmp / "copy" / "a"), "a");
    EXPECT_EQ(fs::status(tmp / "copy").permissions(), fs::status(tmp / "source").permissions());
}

TEST(CopyTree, RefusesADestinationWithContent)
{
    TempDir tmp;
    writeFile(tmp / "source" / "a", "new");
    writeFile(tmp / "copy" / "a", "old");

    const auto result = copyTree(tmp / "source", tmp / "copy");

    // A destination that already has content makes the copy fail without touching that content.
    EXPECT_EQ(result.status, CopyTreeResult::Status::Failed);
    EXPECT_EQ(readFile(tmp / "copy" / "a"), "old");
}

TEST(CopyTree, NamesAMissingSource)
{
    TempDir tmp;
    const auto result = copyTree(tmp / "nothing", tmp / "copy");

    EXPECT_EQ(result.status, CopyTreeResult::Status::Failed);
    // The message must name the missing source path, and no destination may be created.
    EXPECT_NE(result.message.find((tmp / "nothing").string()), std::string::npos) << result.message;
    EXPECT_FALSE(fs::exists(tmp / "copy"));
}

TEST(CopyTree, LeavesOutSkippedEntries)
{
    TempDir tmp;
    writeFile(tmp / "source" / "keep", "k");
    // A dangling link, hence symlink_status below; plain exists would report false even if the
    // link had been copied.
    fs::create_symlink("host-123", tmp / "source" / "SingletonLock");
    writeFile(tmp / "source" / "sub" / "SingletonLock", "a file deeper down is not the lock");
    CopyTreeOptions options;
    // skip receives paths relative to the source root, so only the top-level entry matches and
    // "sub/SingletonLock" is still copied.
    options.skip = [](const fs::path& relative) { return relative == "SingletonLock"; };

    ASSERT_TRUE(copyTree(tmp / "source", tmp / "copy", options).copied());
    EXPECT_FALSE(fs::exists(fs::symlink_status(tmp / "copy" / "SingletonLock")));
    EXPECT_TRUE(fs::exists(tmp / "copy" / "sub" / "SingletonLock"));
    EXPECT_TRUE(fs::exists(tmp / "copy" / "keep"));
}

TEST(CopyTree, ReportsProgressUpToTheTotal)
{
    TempDir tmp;
    buildAwkwardTree(tmp / "source");
    std::vector<CopyTreeProgress> reports;
    CopyTreeOptions options;
    options.progress = [&](const CopyTreeProgress& p) {
        reports.push_back(p);
        return true;
    };

    ASSERT_TRUE(copyTree(tmp / "source", tmp / "copy", options).copied());
    ASSERT_FALSE(reports.empty());
    // Reported bytes never go backwards.
    for (size_t i = 1; i < reports.size(); ++i) {
        EXPECT_LE(reports[i - 1].bytesDone, reports[i].bytesDone);
    }
    // The sum of the regular files' contents in buildAwkwardTree: 3,145,728 for History plus 2, 6,
    // 5, 2, 21 and 10 bytes for the small files, 3,145,774 in all; links and folders add nothing.
    const std::uint64_t expected = (3U << 20U) + 2 + 6 + 5 + 2 + 21 + 10;
    EXPECT_EQ(reports.back().bytesDone, expected);
    EXPECT_EQ(reports.back().bytesTotal, expected);
}

TEST(CopyTree, StopsWhenTheProgressHandlerCancels)
{
    TempDir tmp;
    buildAwkwardTree(tmp / "source");
    CopyTreeOptions options;
    // Carries on only while nothing has been copied, so the first report with bytesDone above zero
    // cancels.
    options.progress = [](const CopyTreeProgress& p) { return p.bytesDone == 0; };

    const auto result = copyTree(tmp / "source", tmp / "copy", options);

    EXPECT_EQ(result.status, CopyTreeResult::Status::Cancelled);
}

struct SpecialFileCase
{
    const char* name;
    void (*make)(const fs::path&);
};

void makeFifo(const fs::path& p)
{
    ASSERT_EQ(mkfifo(p.c_str(), 0600), 0);
}

void makeSocket(const fs::path& p)
{
    // bind below creates the socket file at p; closing the descriptor leaves that file in place.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must hold the path plus its terminating NUL; the zeroed address supplies the NUL,
    // because copy writes at most size minus one bytes.
    ASSERT_LT(p.string().size(), sizeof address.sun_path);
    p.string().copy(address.sun_path, sizeof address.sun_path - 1);
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the sockets API
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    close(fd);
}

class CopyTreeSpecialFile : public ::testing::TestWithParam<SpecialFileCase>
{};

// Reading a FIFO would block forever and a socket cannot be read at all:
// the copy fails at once and names the entry, also when run as root.
TEST_P(CopyTreeSpecialFile, FailsAndNamesTheEntry)
{
    TempDir tmp;
    writeFile(tmp / "source" / "a-file", "a");
    fs::create_directories(tmp / "source" / "sub");
    // The special entry sits in a subfolder, so failedPath must name the nested entry itself.
    GetParam().make(tmp / "source" / "sub" / "special");

    const auto result = copyTree(tmp / "source", tmp / "copy");

    EXPECT_EQ(result.status, CopyTreeResult::Status::Failed);
    EXPECT_EQ(result.failedPath, tmp / "source" / "sub" / "special");
    EXPECT_NE(result.message.find("special"), std::string::npos) << result.message;
}

INSTANTIATE_TEST_SUITE_P(Table,
                         CopyTreeSpecialFile,
                         ::testing::Values(SpecialFileCase{"fifo", makeFifo},
                                           SpecialFileCase{"socket", makeSocket}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ReplaceWithCopy, ReplacesContentModeAndTimeAndLeavesNoTemporaryFile)
{
    TempDir tmp;
    writeFile(tmp / "from" / "History", "new history");
    // A restrictive mode and a fixed time on the source, so the snapshot comparison shows both
    // were carried over.
    fs::permissions(tmp / "from" / "History", fs::perms::owner_read | fs::perms::owner_write);
    setMtime(tmp / "from" / "History", 1'234'567'890);
    writeFile(tmp / "to" / "History", "old");

    const auto result = replaceWithCopy(tmp / "from" / "History", tmp / "to" / "History");

    ASSERT_TRUE(result.copied()) << result.message;
    // Equal snapshots of the two folders also show that no temporary file remains beside History.
    EXPECT_EQ(describeDifference(snapshotTree(tmp / "from"), snapshotTree(tmp / "to")), "");
}

TEST(ReplaceWithCopy, KeepsTheOldFileWhenTheSourceIsMissing)
{
    TempDir tmp;
    writeFile(tmp / "to" / "History", "old");

    const auto result = replaceWithCopy(tmp / "from" / "History", tmp / "to" / "History");

    EXPECT_EQ(result.status, CopyTreeResult::Status::Failed);
    EXPECT_NE(result.message.find("History"), std::string::npos) << result.message;
    EXPECT_EQ(readFile(tmp / "to" / "History"), "old");
    // Exactly one entry remains, the old file, with no temporary file beside it.
    EXPECT_EQ(snapshotTree(tmp / "to").size(), 1U);
}

} // namespace
