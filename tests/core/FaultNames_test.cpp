#include "FaultFixture.h"

namespace fs = std::filesystem;
using namespace quor::test;

namespace {

std::string repeated(const std::string& piece, std::size_t times)
{
    std::string out;
    for (std::size_t i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

// Names at the edges of what the file system allows: bytes that are not
// UTF-8 (names on disk are bytes; a profile copied from another system keeps
// its Latin-1 names), the longest name, and a very deep folder.
struct NameCase
{
    const char* name;
    std::string relative; // below the profile
};

const std::vector<NameCase> kNames{
    {"latin1_name", "Default/caf\xe9.txt"},
    {"bytes_that_never_decode", "Default/\xff\xfe-bad"},
    {"encoded_surrogate", "Default/\xed\xb2\x80-x"},
    {"lookalike_of_an_escape", "Default/\xee\xbf\xa9-pua"},
    {"cut_sequence_at_the_end", "Default/euro\xe2\x82"},
    {"name_of_255_ascii_bytes", "Default/" + std::string(255, 'a')},
    {"name_of_255_utf8_bytes", "Default/" + repeated("\xe6\x97\xa5", 85)},
    {"folder_120_levels_deep", repeated("d/", 120) + "deep.txt"},
};

class EdgeNames : public ProfileRoads, public ::testing::WithParamInterface<NameCase>
{
protected:
    void SetUp() override
    {
        ProfileRoads::SetUp();
        writeFile(profile / "Local State", "{}");
        writeFile(profile / GetParam().relative, "content of " + GetParam().relative);
    }

    fs::path restored = dir / "Restored";
};

TEST_P(EdgeNames, RoundTripExactlyThroughBackupAndRestore)
{
    const fs::path archive = backupOrFail(out / "b.7z");

    const auto outcome = restore(archive, restored);

    ASSERT_TRUE(outcome.succeeded()) << outcome.message();
    // Times are kept to the archive's 100 ns; the restore tests check them.
    EXPECT_EQ(describeDifference(snapshotTree(profile, false), snapshotTree(restored, false)), "");
}

// The 7z command line is the user's other way to their data: it must unpack
// our archives to the same names, and we must restore its archives exactly.
TEST_P(EdgeNames, RoundTripExactlyWithThe7zCommandLine)
{
    const fs::path archive = backupOrFail(out / "b.7z");
    const auto unpacked = run7z({"x", "-bd", "-o" + (dir / "Unpacked").string(), archive.string()});
    ASSERT_EQ(unpacked.exitCode, 0) << unpacked.output;
    EXPECT_EQ(
        describeDifference(snapshotTree(profile, false), snapshotTree(dir / "Unpacked", false)),
        "");

    const auto packed =
        runProcess({"7z", "a", "-bd", "-t7z", (out / "peer.7z").string(), "."}, profile);
    ASSERT_EQ(packed.exitCode, 0) << packed.output;
    const auto outcome = restore(out / "peer.7z", restored);
    ASSERT_TRUE(outcome.succeeded()) << outcome.message();
    EXPECT_EQ(describeDifference(snapshotTree(profile, false), snapshotTree(restored, false)), "");
}

INSTANTIATE_TEST_SUITE_P(Table, EdgeNames, ::testing::ValuesIn(kNames), [](const auto& row) {
    return std::string(row.param.name);
});

} // namespace
