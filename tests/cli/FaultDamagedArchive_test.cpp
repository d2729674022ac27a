/*
 * Runs the command-line tool against archives damaged in eight ways. For each damage it checks
 * that test, list and restore each exit with 1, print the message tied to that damage, and leave
 * the whole temporary tree unchanged. SetUp makes three archives from one profile: a plain
 * uncompressed one, a password-encrypted one, and one split into 64k volumes. It then applies the
 * row's damage and gives the restore target other content. run puts the tool path in front, adds
 * the row's password file when there is one, and runs inside out so that bare archive names
 * resolve.
 */
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProfileFixture.h"
#include "TestSupport.h"

namespace fs = std::filesystem;
using namespace quor::test;

namespace {

// Reads the whole file, XORs the byte offsetFromEnd places before the end with a nonzero mask so
// it surely differs, and writes the file back. On a 1000-byte file an offset of 20 changes index
// 980. bytes.at throws when the offset is zero or larger than the file, because the index then
// falls outside the string.
void flipByte(const fs::path& file, std::size_t offsetFromEnd)
{
    std::string bytes = readFile(file);
    char& byte = bytes.at(bytes.size() - offsetFromEnd);
    byte = static_cast<char>(byte ^ 0x55);
    writeFile(file, bytes);
}

// Each way an archive goes bad gets its own message, the same through the
// test, list and restore commands (list reads only the headers, so it lists
// an archive whose data alone is damaged), and none changes anything. The commands
// run in the archive's folder with a bare name, as a user types it.
struct DamageCase
{
    const char* name;
    const char* archive; // in the folder "out"
    // Called once in SetUp, after all three archives exist and before the test takes its snapshot,
    // so the snapshot already holds the damage.
    void (*damage)(const fs::path& out);
    const char* passwordFile; // empty: none given
    const char* says;
    // False only where list is expected to succeed; the test then skips list rather than checking
    // that it succeeds.
    bool listFails = true;
};

class DamagedArchive : public ::testing::TestWithParam<DamageCase>
{
protected:
    void SetUp() override
    {
        // 200000 incompressible bytes keep History large even at level 0. The flip 100000 bytes
        // from the end relies on this to land in its data, and it spreads vol.7z over the four
        // volumes that the missing-volume rows remove from.
        writeFile(profile / "Default" / "History", incompressibleBytes(200000));
        writeFile(profile / "Local State", "{}");
        writeFile(dir / "pw", "right\n");
        writeFile(dir / "wrong-pw", "wrong\n");
        fs::create_directories(out);
        // A failed ASSERT here ends SetUp, so no damage is applied to a set of archives that is
        // only partly made.
        for (const auto& [name, extra] :
             std::vector<std::pair<std::string, std::vector<std::string>>>{
                 {"b.7z", {"--level", "0"}},
                 {"enc.7z", {"--password-file", (dir / "pw").string()}},
                 {"vol.7z", {"--level", "0", "--volume-size", "64k"}}}) {
            std::vector<std::string> args{"backup", profile.string(), (out / name).string()};
            args.insert(args.end(), extra.begin(), extra.end());
            const auto made = runCli(args);
            ASSERT_EQ(made.exitCode, 0) << made.output;
        }
        GetParam().damage(out);
        // Current is the restore target. Because it holds something the archive lacks, a restore
        // that changed it would show up in the snapshot.
        writeFile(current / "Default" / "History", "what the user has now");
    }

    ProcessResult run(std::vector<std::string> args) const
    {
        std::vector<std::string> argv{QUOR_CLI_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        // passwordFile is never null in the table; an empty string adds no option.
        if (*GetParam().passwordFile != '\0') {
            argv.insert(argv.end(), {"--password-file", (dir / GetParam().passwordFile).string()});
        }
        return runProcess(argv, out);
    }

    TempDir dir;
    fs::path profile = dir / "Profile";
    fs::path current = dir / "Current";
    fs::path out = dir / "out";
};

TEST_P(DamagedArchive, EachCommandSaysWhatIsWrongAndChangesNothing)
{
    // The snapshot covers the whole temporary folder, so the password files, out and Current are
    // all checked.
    const auto before = snapshotTree(dir.path());
    for (const auto& command :
         std::vector<std::vector<std::string>>{{"test", GetParam().archive},
                                               {"list", GetParam().archive},
                                               {"restore", GetParam().archive, current.string()}}) {
        if (command[0] == "list" && !GetParam().listFails) {
            continue;
        }
        const auto result = run(command);
        // The code must be exactly 1, not just any failure.
        EXPECT_EQ(result.exitCode, 1) << command[0] << ": " << result.output;
        EXPECT_NE(result.output.find(GetParam().says), std::string::npos)
            << command[0] << ": " << result.output;
        // Only restore must also say outright that the profile was left alone.
        if (command[0] == "restore") {
            EXPECT_NE(result.output.find("The profile was not changed."), std::string::npos)
                << result.output;
        }
    }
    // An empty description means the tree matches its earlier snapshot, with no temporary file
    // left behind.
    EXPECT_EQ(describeDifference(before, snapshotTree(dir.path())), "");
}

// The rows whose lambdas do nothing leave enc.7z intact, so only the password decides the result.
// A missing last volume reports "incomplete" like truncation, not the missing-volume message.
INSTANTIATE_TEST_SUITE_P(
    Table,
    DamagedArchive,
    ::testing::Values(
        DamageCase{"truncated",
                   "b.7z",
                   [](const fs::path& out) {
                       // Halving the size cuts off the tail of the archive, which the tool reports
                       // as incomplete.
                       fs::resize_file(out / "b.7z", fs::file_size(out / "b.7z") / 2);
                   },
                   "",
                   "it is incomplete"},
        DamageCase{"flipped_header_byte",
                   "b.7z",
                   [](const fs::path& out) { flipByte(out / "b.7z", 20); },
                   "",
                   "its headers are damaged"},
        DamageCase{"flipped_data_byte",
                   "b.7z",
                   [](const fs::path& out) { flipByte(out / "b.7z", 100000); },
                   "",
                   "CRC Error: Default/History",
                   false},
        DamageCase{"not_an_archive",
                   "b.7z",
                   [](const fs::path& out) { writeFile(out / "b.7z", "a letter, not an archive"); },
                   "",
                   "it is not a 7z archive"},
        DamageCase{"wrong_password",
                   "enc.7z",
                   [](const fs::path&) {},
                   "wrong-pw",
                   "the password is wrong"},
        DamageCase{"missing_password", "enc.7z", [](const fs::path&) {}, "", "give its password"},
        DamageCase{"missing_volume",
                   "vol.7z.001",
                   [](const fs::path& out) { fs::remove(out / "vol.7z.002"); },
                   "",
                   "the volume vol.7z.002 is missing"},
        DamageCase{"missing_last_volume",
                   "vol.7z.001",
                   [](const fs::path& out) { fs::remove(out / "vol.7z.004"); },
                   "",
                   "it is incomplete"}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
