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

// The most permissive umask a user may have: whatever the tool makes is
// private because it says so, not because the umask happens to be strict.
class PermissiveUmask
{
public:
    PermissiveUmask()
        : m_saved(::umask(0))
    {}

    ~PermissiveUmask() { ::umask(m_saved); }

    PermissiveUmask(const PermissiveUmask&) = delete;
    PermissiveUmask& operator=(const PermissiveUmask&) = delete;
    PermissiveUmask(PermissiveUmask&&) = delete;
    PermissiveUmask& operator=(PermissiveUmask&&) = delete;

private:
    mode_t m_saved;
};

// $TMPDIR pointed at a world-writable folder for the test: a temporary file
// there could be swapped for a link by another user.
class WatchedTmpdir
{
public:
    explicit WatchedTmpdir(const fs::path& folder)
        : m_folder(folder)
    {
        const char* old = std::getenv("TMPDIR");
        m_saved = old ? std::optional<std::string>(old) : std::nullopt;
        fs::create_directories(folder);
        fs::permissions(folder, static_cast<fs::perms>(01777));
        ::setenv("TMPDIR", folder.c_str(), 1);
    }

    ~WatchedTmpdir()
    {
        if (m_saved) {
            ::setenv("TMPDIR", m_saved->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }

    WatchedTmpdir(const WatchedTmpdir&) = delete;
    WatchedTmpdir& operator=(const WatchedTmpdir&) = delete;
    WatchedTmpdir(WatchedTmpdir&&) = delete;
    WatchedTmpdir& operator=(WatchedTmpdir&&) = delete;

    bool empty() const { return fs::is_empty(m_folder); }

private:
    fs::path m_folder;
    std::optional<std::string> m_saved;
};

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
    void SetUp() override
    {
        ProfileRoads::SetUp();
        writeFile(profile / "Default" / "Cookies", incompressibleBytes(3U << 20U));
        writeFile(profile / "Default" / "Login Data", "saved passwords");
    }

    // Records the modes of the working entries (hidden names) beside the
    // archive and beside the profile at every progress report.
    void watchWorkingEntries(const WatchedTmpdir& tmp)
    {
        zip.OnProgress = [this, &tmp](TSevenZip&, const std::wstring&, std::int64_t, std::int64_t) {
            for (const fs::path& folder : {out, dir.path()}) {
                for (const auto& name : hiddenNamesIn(folder)) {
                    m_seen[name] = modeOf(folder / name);
                }
            }
            m_tmpdirWasEmpty = m_tmpdirWasEmpty && tmp.empty();
        };
    }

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
    const WatchedTmpdir tmp(dir / "world-writable");
    const PermissiveUmask umask;
    watchWorkingEntries(tmp);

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
    EXPECT_TRUE(tmp.empty());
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
