#include "HeadlessBrowser.h"
#include "TestSupport.h"
#include "UserAgentServer.h"
#include "quor/core/Backup.h"
#include "quor/core/Launch.h"
#include "quor/core/Restore.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using quor::core::kFixedUserAgent;
using quor::core::launchBrowser;
using quor::core::ProgramLayout;
using quor::test::describeDifference;
using quor::test::HeadlessBrowser;
using quor::test::snapshotTree;
using quor::test::TempDir;
using quor::test::TreeSnapshot;
using quor::test::UserAgentServer;
using quor::test::writeFile;

namespace {

// What a backup keeps of a profile: no browser locks, times to 100 ns.
TreeSnapshot asArchived(TreeSnapshot snapshot)
{
    for (const char* lock : {"SingletonLock", "SingletonSocket", "SingletonCookie", "lockfile"}) {
        snapshot.erase(lock);
    }
    for (auto& [name, entry] : snapshot) {
        entry.mtimeNs -= entry.mtimeNs % 100;
    }
    return snapshot;
}

class RealBrowser : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!HeadlessBrowser::isInstalled()) {
            GTEST_SKIP() << "chromium is not installed; scripts/setup.sh test installs it";
        }
    }

    // Starts Quor/chrome the way the tool does and returns the User-Agent the
    // page saw, or a note of what went wrong.
    std::string launchAndFetchUserAgent()
    {
        const std::size_t seen = m_server.pageRequestCount();
        const auto outcome = launchBrowser(m_layout);
        if (!outcome.succeeded()) {
            return "launch failed: " + outcome.message();
        }
        if (m_browser.waitUntilStarted(30s) == 0) {
            return "the browser did not start";
        }
        return m_server.waitForPageRequest(seen + 1, 90s).value_or("no request reached the page");
    }

    TempDir m_tmp;
    ProgramLayout m_layout{m_tmp / "Quor Portable"};
    UserAgentServer m_server;
    HeadlessBrowser m_browser{m_layout, m_server.url()};
};

TEST_F(RealBrowser, RunsWithTheFixedUserAgentOnAProfileThatSurvivesBackupAndRestore)
{
    ASSERT_EQ(launchAndFetchUserAgent(), kFixedUserAgent);
    EXPECT_TRUE(m_browser.stop(30s)) << "the browser did not quit on SIGTERM";
    ASSERT_TRUE(fs::is_directory(m_layout.profileDir() / "Default"));
    EXPECT_TRUE(fs::exists(m_layout.profileDir() / "Default" / "Preferences"));
    EXPECT_TRUE(fs::exists(m_layout.profileDir() / "Local State"));
    const TreeSnapshot written = asArchived(snapshotTree(m_layout.profileDir()));

    quor::archive::TSevenZip zip;
    quor::core::BackupRequest backup;
    backup.profileDir = m_layout.profileDir();
    backup.archivePath = m_tmp / "profile backup.7z";
    backup.strength = quor::archive::TCompressStrength::FAST;
    const auto backedUp = quor::core::backupProfile(zip, backup);
    ASSERT_TRUE(backedUp.succeeded()) << backedUp.message();

    fs::remove_all(m_layout.profileDir() / "Default");
    writeFile(m_layout.profileDir() / "not from the backup", "x");
    const auto restored = quor::core::restoreProfile(zip, {m_layout.profileDir(), backup.archivePath, L""});
    ASSERT_TRUE(restored.succeeded()) << restored.message();
    EXPECT_EQ(describeDifference(written, snapshotTree(m_layout.profileDir())), "");

    EXPECT_EQ(launchAndFetchUserAgent(), kFixedUserAgent);
    m_browser.stop(30s);
    EXPECT_TRUE(fs::exists(m_layout.profileDir() / "Default" / "Preferences"));
}

} // namespace
