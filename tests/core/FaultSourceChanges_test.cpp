/*
 * Checks that a backup fails, names what changed, and leaves the older archive alone when the
 * profile is altered mid-run. The fixture seeds two 6 MiB incompressible files and an older
 * backup.7z. changeOnFirstReport hooks the zip progress callback so that, on its first call only,
 * the row's change function hits either the file being read or the other one. The test then checks
 * the message and that out holds nothing but the original archive. A separate test puts a FIFO in
 * the profile and checks that the backup finishes and leaves it out.
 */
#include <functional>

#include <sys/stat.h>

#include "FaultFixture.h"

namespace fs = std::filesystem;
using quor::archive::TSevenZip;
using namespace quor::test;

namespace {

// The profile changes under a running backup: the browser or the user
// deletes, cuts, grows or moves something the backup has listed but not yet
// read. The backup must fail and name what changed, never claim success.
struct ChangeCase
{
    const char* name;
    // Done once, at the first progress report, to the file being read or to
    // the other one, which is read later.
    bool whileRead;
    // Receives the victim file, the profile folder and the temporary folder; each change uses only
    // the arguments it needs.
    void (*change)(const fs::path& victim, const fs::path& profile, const fs::path& dir);
    const char* named; // "victim" or "profile": what the message must name
};

class SourceChanges : public ProfileRoads, public ::testing::WithParamInterface<ChangeCase>
{
protected:
    void SetUp() override
    {
        ProfileRoads::SetUp();
        writeFile(profile / "Local State", "{}");
        // Different seeds give the two files different contents.
        writeFile(profile / "Default" / "one.bin", incompressibleBytes(kBig, 1));
        writeFile(profile / "Default" / "two.bin", incompressibleBytes(kBig, 2));
        writeFile(out / "backup.7z", "the older archive");
    }

    void changeOnFirstReport()
    {
        zip.OnProgress = [this](TSevenZip&, const std::wstring& file, std::int64_t, std::int64_t) {
            // m_changed makes the change happen once; every later report returns here.
            if (m_changed) {
                return;
            }
            m_changed = true;
            const bool readingOne = file.ends_with(L"one.bin");
            // If the first report names one.bin and whileRead is true, one.bin changes while it is
            // read. With whileRead false, two.bin, which is read later, changes instead. If the
            // report names two.bin and whileRead is false, hitOne becomes true and one.bin is the
            // victim.
            const bool hitOne = readingOne == GetParam().whileRead;
            const fs::path victim = profile / "Default" / (hitOne ? "one.bin" : "two.bin");
            m_victim = victim;
            GetParam().change(victim, profile, dir.path());
        };
    }

    // 6 MiB, 6291456 bytes per file.
    static constexpr std::size_t kBig = 6U << 20U;
    bool m_changed = false;
    fs::path m_victim;
};

void removeVictim(const fs::path& victim, const fs::path&, const fs::path&)
{
    fs::remove(victim);
}

void cutVictim(const fs::path& victim, const fs::path&, const fs::path&)
{
    // Cuts the victim to 1000 bytes, far below its listed 6 MiB.
    fs::resize_file(victim, 1000);
}

void growVictim(const fs::path& victim, const fs::path&, const fs::path&)
{
    // Adds 1 MiB past the size the backup listed.
    fs::resize_file(victim, fs::file_size(victim) + (1U << 20U));
}

TEST_P(SourceChanges, FailsNamingWhatChangedAndKeepsTheOlderArchive)
{
    changeOnFirstReport();

    const auto outcome = backup(out / "backup.7z");

    // Without a progress report no change was made, and the checks below would test nothing.
    ASSERT_TRUE(m_changed) << "the engine reported no progress";
    EXPECT_FALSE(outcome.succeeded()) << outcome.message();
    // A failed run must not read as a finished one, so the word "complete" must not appear.
    EXPECT_FALSE(contains(outcome.message(), "complete")) << outcome.message();
    const std::string named =
        std::string(GetParam().named) == "victim" ? m_victim.string() : profile.string();
    EXPECT_TRUE(contains(outcome.message(), named)) << outcome.message();
    // No pending or partial archive may be left beside the older one.
    EXPECT_EQ(namesIn(out), std::vector<std::string>{"backup.7z"});
    EXPECT_TRUE(readFile(out / "backup.7z") == "the older archive");
}

INSTANTIATE_TEST_SUITE_P(
    Table,
    SourceChanges,
    ::testing::Values(ChangeCase{"file_deleted_before_it_is_read", false, removeVictim, "victim"},
                      ChangeCase{"file_cut_before_it_is_read", false, cutVictim, "victim"},
                      ChangeCase{"file_grown_before_it_is_read", false, growVictim, "victim"},
                      ChangeCase{"file_cut_while_it_is_read", true, cutVictim, "victim"},
                      ChangeCase{"file_grown_while_it_is_read", true, growVictim, "victim"},
                      ChangeCase{"file_replaced_by_a_folder",
                                 false,
                                 [](const fs::path& victim, const fs::path&, const fs::path&) {
                                     fs::remove(victim);
                                     fs::create_directory(victim);
                                 },
                                 "victim"},
                      ChangeCase{"profile_moved_away",
                                 false,
                                 [](const fs::path&, const fs::path& profile, const fs::path& dir) {
                                     // Moves the whole profile away, so the message must name the
                                     // profile folder rather than a file.
                                     fs::rename(profile, dir / "moved");
                                 },
                                 "profile"}),
    [](const auto& row) { return std::string(row.param.name); });

// Pipes, sockets and devices hold no data; reading a pipe would wait for ever.
TEST_F(ProfileRoads, APipeInTheProfileNeitherHangsTheBackupNorIsStored)
{
    writeFile(profile / "Default" / "History", "kept");
    // A named pipe with no writer; reading it would block.
    ASSERT_EQ(::mkfifo((profile / "Default" / "pipe").c_str(), 0600), 0);

    const auto outcome = backup(out / "backup.7z");

    ASSERT_TRUE(outcome.succeeded()) << outcome.message();
    const auto listed = run7z({"l", "-slt", (out / "backup.7z").string()});
    EXPECT_TRUE(contains(listed.output, "Path = Default/History")) << listed.output;
    EXPECT_FALSE(contains(listed.output, "pipe")) << listed.output;
}

} // namespace
