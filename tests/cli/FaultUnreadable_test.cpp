#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "ProfileFixture.h"
#include "TestSupport.h"

namespace fs = std::filesystem;
using namespace quor::test;

namespace {

// Root reads whatever the permission bits say, so as root the command runs
// as "nobody" over a tree that nobody owns; otherwise it runs as is.
constexpr unsigned kNobody = 65534;

struct UnreadableCase
{
    const char* name;
    const char* locked; // below the profile, made unreadable
    // True makes locked a folder holding one file; false makes it a single file.
    bool folder;
};

class UnreadableSource : public ::testing::TestWithParam<UnreadableCase>
{
protected:
    void SetUp() override
    {
        writeFile(profile / "Default" / "History", incompressibleBytes(20000));
        writeFile(profile / "Local State", "{}");
        writeFile(out / "b.7z", "the older archive");
        const fs::path locked = profile / GetParam().locked;
        if (GetParam().folder) {
            writeFile(locked / "Cookies", "cookies");
        } else {
            writeFile(locked, "saved passwords");
        }
        if (::geteuid() == 0) {
            asNobody = {"setpriv",
                        "--reuid=" + std::to_string(kNobody),
                        "--regid=" + std::to_string(kNobody),
                        "--clear-groups"};
            // Every entry and the top folder change owner, so for nobody the only unreadable entry
            // is the one the test locks. lchown re-owns links themselves, not what they point to.
            for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
                ::lchown(entry.path().c_str(), kNobody, kNobody);
            }
            ::lchown(dir.path().c_str(), kNobody, kNobody);
        }
    }

    ProcessResult backup()
    {
        std::vector<std::string> argv = asNobody;
        argv.insert(argv.end(),
                    {QUOR_CLI_PATH, "backup", profile.string(), (out / "b.7z").string()});
        // When not root, asNobody is empty and the tool runs as the current user.
        return runProcess(argv);
    }

    TempDir dir;
    fs::path profile = dir / "Profile";
    fs::path out = dir / "out";
    std::vector<std::string> asNobody;
};

TEST_P(UnreadableSource, FailsNamingItAndKeepsTheOlderArchive)
{
    if (::geteuid() == 0 && runProcess({"setpriv", "--version"}).exitCode != 0) {
        GTEST_SKIP() << "as root only setpriv makes a file unreadable, and it is missing";
    }
    const fs::path locked = profile / GetParam().locked;
    // The snapshot is taken while the entry is still readable. The later one is taken after the
    // permissions come back, so both can read it.
    const auto before = snapshotTree(profile);
    const auto readable = fs::status(locked).permissions();
    // perms::none clears every read, write and search bit for owner, group and others.
    fs::permissions(locked, fs::perms::none);

    const auto result = backup();

    fs::permissions(locked, readable);

    EXPECT_EQ(result.exitCode, 1) << result.output;
    EXPECT_NE(result.output.find(locked.string()), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("Permission denied"), std::string::npos) << result.output;
    // The word "complete" anywhere in the output would mean a success message was printed.
    EXPECT_EQ(result.output.find("complete"), std::string::npos) << result.output;
    // Only the older archive remains, so no temporary or partial file is left in out.
    EXPECT_EQ(namesIn(out), std::vector<std::string>{"b.7z"});
    EXPECT_EQ(readFile(out / "b.7z"), "the older archive");
    EXPECT_EQ(describeDifference(before, snapshotTree(profile)), "");
}

INSTANTIATE_TEST_SUITE_P(Table,
                         UnreadableSource,
                         ::testing::Values(UnreadableCase{"file", "Default/Login Data", false},
                                           UnreadableCase{"folder", "Default/Network", true}),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
