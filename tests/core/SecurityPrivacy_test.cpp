#include <cstdlib>
#include <map>
#include <optional>

#include <sys/stat.h>

#include "FaultFixture.h"
#include "quor/archive/WideString.h"

namespace fs = std::filesystem;
using quor::archive::TCompressStrength;
using quor::archive::TSevenZip;
using namespace quor::test;

namespace {

constexpr unsigned kGroupAndOthers = 077;

struct PrivacyCase
{
    const char* name;
    bool restore;
    std::int64_t volumeSize;
    std::vector<std::pair<const char*, unsigned>> finalModes; // below the test folder
};

// Archives hold cookies and saved passwords: every file and folder the tool
// makes for them is its owner's alone while it works and afterwards, and
// none of it lies in a world-writable folder.
class PrivateFiles : public ProfileRoads, public ::testing::WithParamInterface<PrivacyCase>
{
protected:
    // The most permissive umask a user may have: whatever the tool makes is
    // private because it says so, not because the umask happens to be
    // strict. $TMPDIR points at a world-writable folder, where a temporary
    // file could be swapped for a link by another user.
    void SetUp() override
    {
        ProfileRoads::SetUp();
        writeFile(profile / "Default" / "Cookies", incompressibleBytes(3U << 20U));
        writeFile(profile / "Default" / "Login Data", "saved passwords");
        m_savedUmask = ::umask(0);
        fs::create_directories(m_tmpdir);
        fs::permissions(m_tmpdir, static_cast<fs::perms>(01777));
        const char* tmpdir = std::getenv("TMPDIR");
        m_savedTmpdir = tmpdir ? std::optional<std::string>(tmpdir) : std::nullopt;
        ::setenv("TMPDIR", m_tmpdir.c_str(), 1);
    }

    void TearDown() override
    {
        ::umask(m_savedUmask);
        if (m_savedTmpdir) {
            ::setenv("TMPDIR", m_savedTmpdir->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }

    // Records the modes of the working entries (hidden names) beside the
    // archive and beside the profile at every progress report.
    void watchWorkingEntries()
    {
        zip.OnProgress = [this](TSevenZip&, const std::wstring&, std::int64_t, std::int64_t) {
            for (const fs::path& folder : {out, dir.path()}) {
                for (const auto& name : hiddenNamesIn(folder)) {
                    m_seen[name] = modeOf(folder / name);
                }
            }
            m_tmpdirWasEmpty = m_tmpdirWasEmpty && fs::is_empty(m_tmpdir);
        };
    }

    fs::path m_tmpdir = dir / "world-writable";
    mode_t m_savedUmask = 0;
    std::optional<std::string> m_savedTmpdir;
    std::map<std::string, unsigned> m_seen;
    bool m_tmpdirWasEmpty = true;
};

TEST_P(PrivateFiles, EverythingMadeIsTheOwnersAloneAndNothingGoesToTheTemporaryFolder)
{
    const PrivacyCase& row = GetParam();
    const fs::path archive = out / "b.7z";
    if (row.restore) {
        backupOrFail(archive);
    }
    watchWorkingEntries();

    const auto outcome = row.restore
                             ? restore(archive, dir / "Restored")
                             : backup(archive, TCompressStrength::FAST, L"", row.volumeSize);

    ASSERT_TRUE(outcome.succeeded()) << outcome.message();
    EXPECT_FALSE(m_seen.empty()) << "no working entry was seen during the run";
    for (const auto& [name, mode] : m_seen) {
        EXPECT_EQ(mode & kGroupAndOthers, 0U) << name << " had mode " << std::oct << mode;
    }
    for (const auto& [name, mode] : row.finalModes) {
        EXPECT_EQ(modeOf(dir / name), mode) << name;
    }
    EXPECT_TRUE(m_tmpdirWasEmpty);
    EXPECT_TRUE(fs::is_empty(m_tmpdir));
    EXPECT_EQ(hiddenNamesIn(out), std::vector<std::string>{});
    EXPECT_EQ(hiddenNamesIn(dir.path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Table,
    PrivateFiles,
    ::testing::Values(PrivacyCase{"backup", false, 0, {{"out/b.7z", 0600}}},
                      PrivacyCase{
                          "backup_in_volumes",
                          false,
                          1 << 20,
                          {{"out/b.7z.001", 0600}, {"out/b.7z.002", 0600}, {"out/b.7z.003", 0600}}},
                      PrivacyCase{"restore_into_a_new_profile",
                                  true,
                                  0,
                                  {{"Restored", 0700}, {"Restored/Default/Login Data", 0644}}}),
    [](const auto& row) { return std::string(row.param.name); });

// A link planted at the archive's name (by another user, in a shared
// folder) is replaced, never written through.
TEST_F(ProfileRoads, ALinkAtTheArchiveNameIsReplacedNotFollowed)
{
    writeFile(profile / "Default" / "Cookies", "cookies");
    writeFile(dir / "outside" / "victim", "original");
    fs::create_symlink(dir / "outside" / "victim", out / "b.7z");

    const auto outcome = backup(out / "b.7z");

    ASSERT_TRUE(outcome.succeeded()) << outcome.message();
    EXPECT_EQ(readFile(dir / "outside" / "victim"), "original");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out / "b.7z")));
    EXPECT_EQ(modeOf(out / "b.7z"), 0600U);
}

} // namespace
