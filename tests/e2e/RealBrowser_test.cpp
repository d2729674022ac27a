/*
 * End-to-end tests that start real headless chromium through the tool's own routes and read the
 * User-Agent it sends. The fixture makes a temporary portable layout, a local server that records
 * page requests, and a HeadlessBrowser whose script opens that server's page. fetchUserAgentAfter
 * runs one start route, waits for the pid, then for one new page request. The first test launches
 * from the core, stops, backs up, damages, restores and compares the profile, then launches from
 * the window. The second saves a desktop launcher with a typed agent and starts it the way a
 * desktop would.
 */
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "../gui/WindowTestSupport.h"
#include "HeadlessBrowser.h"
#include "TestSupport.h"
#include "UserAgentServer.h"
#include "quor/core/Backup.h"
#include "quor/core/Launch.h"
#include "quor/core/Restore.h"
#include "quor/platform/DesktopEntry.h"
#include "quor/platform/Spawn.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using quor::core::kFixedUserAgent;
using quor::core::launchBrowser;
using quor::core::ProgramLayout;
using quor::platform::findDesktopEntryValue;
using quor::platform::parseExecValue;
using quor::platform::spawnDetached;
using quor::platform::unescapeDesktopString;
using quor::test::child;
using quor::test::describeDifference;
using quor::test::HeadlessBrowser;
using quor::test::readFile;
using quor::test::ScriptedDialogs;
using quor::test::snapshotTree;
using quor::test::TempDir;
using quor::test::TreeSnapshot;
using quor::test::UserAgentServer;
using quor::test::writeFile;

namespace {

// What a backup keeps of a profile: no browser locks, times to 100 ns.
TreeSnapshot asArchived(TreeSnapshot snapshot)
{
    // These are files a running browser keeps; the expected snapshot drops them because a backup
    // does not keep them.
    for (const char* lock : {"SingletonLock", "SingletonSocket", "SingletonCookie", "lockfile"}) {
        snapshot.erase(lock);
    }
    for (auto& [name, entry] : snapshot) {
        // Times are cut to 100 ns steps, so 1234567891 ns becomes 1234567800 to match what the
        // restore gives back.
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

    // Runs start (which returns an error text, empty when it started the
    // browser) and returns the User-Agent the page saw, or what went wrong.
    std::string fetchUserAgentAfter(const std::function<std::string()>& start)
    {
        // Counting first means only a request made after this start satisfies the wait for seen +
        // 1.
        const std::size_t seen = m_server.pageRequestCount();
        if (const std::string error = start(); !error.empty()) {
            return error;
        }
        if (m_browser.waitUntilStarted(30s) == 0) {
            return "the browser did not start";
        }
        return m_server.waitForPageRequest(seen + 1, 90s).value_or("no request reached the page");
    }

    std::string launchedByCore()
    {
        const auto outcome = launchBrowser(m_layout);
        return outcome.succeeded() ? "" : "launch failed: " + outcome.message();
    }

    // The window's launch button, clicked as the user would.
    std::string launchedByWindow()
    {
        // Any dialog the window shows counts as a failed launch, and its texts become the error.
        quor::app::TForm1 window(m_layout, m_dialogs);
        child<QPushButton>(window, "Button1")->click();
        return m_dialogs.shown.empty()
                   ? ""
                   : "the window said: " + m_dialogs.texts().join(" ").toStdString();
    }

    // What a desktop does with a launcher: run its Exec line in its Path.
    std::string launchedByLauncher(const fs::path& file)
    {
        const std::string text = readFile(file);
        // Only Exec and Path are used; a missing key gives an empty string, and an empty Exec
        // makes at(0) throw.
        auto argv = parseExecValue(findDesktopEntryValue(text, "Exec").value_or(""));
        const fs::path program = argv.at(0);
        argv.erase(argv.begin());
        spawnDetached(
            program, argv, unescapeDesktopString(findDesktopEntryValue(text, "Path").value_or("")));
        return "";
    }

    TempDir m_tmp;
    // Members are built in declaration order, so m_tmp exists before the layout and the server
    // before the browser that uses its url.
    ProgramLayout m_layout{m_tmp / "Quor Portable"};
    ScriptedDialogs m_dialogs;
    UserAgentServer m_server;
    HeadlessBrowser m_browser{m_layout, m_server.url()};
};

// Started by the core routine, then (on the restored profile) by the window.
TEST_F(RealBrowser, RunsWithTheFixedUserAgentOnAProfileThatSurvivesBackupAndRestore)
{
    ASSERT_EQ(fetchUserAgentAfter([&] { return launchedByCore(); }), kFixedUserAgent);
    EXPECT_TRUE(m_browser.stop(30s)) << "the browser did not quit on SIGTERM";
    // The Preferences and Local State files show the browser wrote its profile when it quit.
    ASSERT_TRUE(fs::is_directory(m_layout.profileDir() / "Default"));
    EXPECT_TRUE(fs::exists(m_layout.profileDir() / "Default" / "Preferences"));
    EXPECT_TRUE(fs::exists(m_layout.profileDir() / "Local State"));
    // The snapshot is taken after the stop, so nothing changes it between backup and restore.
    const TreeSnapshot written = asArchived(snapshotTree(m_layout.profileDir()));

    quor::archive::TSevenZip zip;
    quor::core::BackupRequest backup;
    backup.profileDir = m_layout.profileDir();
    backup.archivePath = m_tmp / "profile backup.7z";
    backup.strength = quor::archive::TCompressStrength::FAST;
    const auto backedUp = quor::core::backupProfile(zip, backup);
    ASSERT_TRUE(backedUp.succeeded()) << backedUp.message();

    // Deleting Default and adding a stray file means the restore must bring back the content and
    // also remove what was not archived.
    fs::remove_all(m_layout.profileDir() / "Default");
    writeFile(m_layout.profileDir() / "not from the backup", "x");
    const auto restored =
        quor::core::restoreProfile(zip, {m_layout.profileDir(), backup.archivePath, L""});
    ASSERT_TRUE(restored.succeeded()) << restored.message();
    // An empty difference means the stray file is gone and every entry matches, times included to
    // 100 ns.
    EXPECT_EQ(describeDifference(written, snapshotTree(m_layout.profileDir())), "");

    EXPECT_EQ(fetchUserAgentAfter([&] { return launchedByWindow(); }), kFixedUserAgent);
    // This stop's result is not checked; only the profile left behind matters here.
    m_browser.stop(30s);
    EXPECT_TRUE(fs::exists(m_layout.profileDir() / "Default" / "Preferences"));
}

TEST_F(RealBrowser, ALauncherSavedByTheWindowStartsItWithTheTypedUserAgent)
{
    // Quotes, $, backticks, %, a backslash and an apostrophe all have meaning in desktop Exec
    // lines or the shell, and must reach the page unchanged.
    const std::string typed = R"(Quor "test" $HOME `id` 100% \ it's)";
    const fs::path launcher = m_tmp / "Quor with my agent.desktop";
    {
        // The window lives only in this block, so it is destroyed before the launcher file is
        // checked.
        quor::app::TForm1 window(m_layout, m_dialogs);
        child<QLineEdit>(window, "Edit1")->setText(QString::fromStdString(typed));
        // This queued path is the answer to the window's save-file dialog.
        m_dialogs.files.push_back(QString::fromStdString(launcher.string()));
        child<QPushButton>(window, "Button4")->click();
    }
    ASSERT_TRUE(fs::exists(launcher)) << m_dialogs.texts().join(" ").toStdString();

    EXPECT_EQ(fetchUserAgentAfter([&] { return launchedByLauncher(launcher); }), typed);
    m_browser.stop(30s);
    // Starting from the launcher must also create the profile in the layout's folder.
    EXPECT_TRUE(fs::is_directory(m_layout.profileDir() / "Default"));
}

} // namespace
