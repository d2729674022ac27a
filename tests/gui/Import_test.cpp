/*
 * Tests the import buttons of the main window against browser profiles written below a temporary
 * XDG_CONFIG_HOME, next to a portable profile that has its own files. Each test scripts the yes/no
 * answer to the overwrite warning, clicks Button3 for the chrome() source or Button5 for
 * chromium(), and compares snapshots of the trees involved. The chrome() import overwrites single
 * profile files and drops History-journal. The chromium() import makes the profile an exact copy
 * of the source.
 */
#include <cstdlib>
#include <filesystem>

#include <QPushButton>

#include <unistd.h>

#include "WindowTestSupport.h"
#include "quor/platform/Processes.h"

namespace fs = std::filesystem;
using quor::test::describeDifference;
using quor::test::readFile;
using quor::test::snapshotTree;
using quor::test::writeFile;

namespace {

// Browsers "installed" below a temporary XDG_CONFIG_HOME.
class ImportWindow : public quor::test::WindowTest
{
protected:
    // XDG_CONFIG_HOME points at m_config before the window opens. TearDown unsets it so later
    // tests do not keep the temporary path.
    void SetUp() override
    {
        // NOLINTNEXTLINE(concurrency-mt-unsafe): the tests run on one thread
        setenv("XDG_CONFIG_HOME", m_config.path().c_str(), 1);
        writeFile(chrome() / "Default" / "History", "chrome history");
        writeFile(chrome() / "Default" / "Bookmarks", "chrome bookmarks");
        writeFile(chrome() / "Default" / "Favicons", "chrome favicons");
        writeFile(chromium() / "Local State", "{}");
        writeFile(chromium() / "Default" / "Preferences", "chromium prefs");
        writeFile(profile() / "Default" / "History", "portable history");
        writeFile(profile() / "Default" / "History-journal", "journal");
        writeFile(profile() / "Default" / "Cookies", "portable cookies");
        openedWindow();
    }

    void TearDown() override { unsetenv("XDG_CONFIG_HOME"); } // NOLINT(concurrency-mt-unsafe)

    fs::path chrome() const { return m_config / "google-chrome"; }

    fs::path chromium() const { return m_config / "chromium"; }

    fs::path profile() const { return folder.path() / "Profile"; }

    // Everything an import could touch: the sources and the portable profile.
    quor::test::TreeSnapshot everything() const
    {
        // The "Profile/" prefix keeps the names from the two trees apart within one map.
        auto all = snapshotTree(m_config.path());
        for (auto& [name, entry] : snapshotTree(profile())) {
            all["Profile/" + name] = entry;
        }
        return all;
    }

    // A successful import ends with an Info box starting "Import complete!", with all four action
    // buttons enabled again.
    void expectImportComplete()
    {
        ASSERT_TRUE(dialogs.last());
        EXPECT_TRUE(dialogs.last()->text.startsWith("Import complete!"))
            << dialogs.texts().join(" | ").toStdString();
        EXPECT_EQ(dialogs.last()->caption, "Info");
        for (const char* name : {"BitBtn1", "BitBtn2", "Button3", "Button5"}) {
            EXPECT_TRUE(part<QPushButton>(name)->isEnabled()) << name;
        }
    }

private:
    quor::test::TempDir m_config;
};

struct ButtonCase
{
    const char* name;
    const char* button;
};

class ImportAnswerNo : public ImportWindow, public ::testing::WithParamInterface<ButtonCase>
{};

// Answering no must stop before any file in either tree changes.
TEST_P(ImportAnswerNo, TouchesNothing)
{
    const auto before = everything();
    dialogs.answers.push_back(false);
    part<QPushButton>(GetParam().button)->click();

    ASSERT_EQ(dialogs.shown.size(), 1U);
    EXPECT_EQ(dialogs.shown.front().text,
              "Any existing Quor profile data will be overwritten. Continue?");
    EXPECT_EQ(dialogs.shown.front().caption, "Warning");
    EXPECT_EQ(describeDifference(before, everything()), "");
}

INSTANTIATE_TEST_SUITE_P(Table,
                         ImportAnswerNo,
                         ::testing::Values(ButtonCase{"chrome", "Button3"},
                                           ButtonCase{"chromium", "Button5"}),
                         [](const auto& row) { return std::string(row.param.name); });

// History and Bookmarks take the source's content and History-journal is removed. Cookies, which
// the source lacks, keeps its portable content.
TEST_F(ImportWindow, ChromeImportCopiesTheThreeFiles)
{
    dialogs.answers.push_back(true);
    part<QPushButton>("Button3")->click();

    expectImportComplete();
    EXPECT_EQ(readFile(profile() / "Default" / "History"), "chrome history");
    EXPECT_EQ(readFile(profile() / "Default" / "Bookmarks"), "chrome bookmarks");
    EXPECT_FALSE(fs::exists(profile() / "Default" / "History-journal"));
    EXPECT_EQ(readFile(profile() / "Default" / "Cookies"), "portable cookies");
}

TEST_F(ImportWindow, ChromiumImportReplacesTheProfile)
{
    dialogs.answers.push_back(true);
    part<QPushButton>("Button5")->click();

    expectImportComplete();
    // After the import the profile must match the chromium() tree entry for entry.
    EXPECT_EQ(describeDifference(snapshotTree(chromium(), false), snapshotTree(profile(), false)),
              "");
}

// A SingletonLock naming this host and pid makes the source look in use. Even after a yes, the
// import must warn and leave both trees unchanged.
TEST_F(ImportWindow, RunningChromeIsNotCopiedFrom)
{
    fs::create_symlink(quor::platform::hostName() + "-" + std::to_string(getpid()),
                       chrome() / "SingletonLock");
    const auto before = everything();
    dialogs.answers.push_back(true);
    part<QPushButton>("Button3")->click();

    ASSERT_TRUE(dialogs.last());
    EXPECT_EQ(dialogs.last()->kind, quor::test::ShownDialog::Kind::Warning);
    EXPECT_TRUE(dialogs.last()->text.contains("Google Chrome is running"))
        << dialogs.last()->text.toStdString();
    EXPECT_EQ(describeDifference(before, everything()), "");
}

TEST_F(ImportWindow, MissingChromiumKeepsTheProfileAndSaysSo)
{
    // With the source removed, the profile must stay exactly as it was, and a warning is shown
    // instead of the success text.
    fs::remove_all(chromium());
    const auto before = snapshotTree(profile());
    dialogs.answers.push_back(true);
    part<QPushButton>("Button5")->click();

    EXPECT_FALSE(dialogs.texts().join("|").contains("Import complete!"));
    ASSERT_TRUE(dialogs.last());
    EXPECT_EQ(dialogs.last()->kind, quor::test::ShownDialog::Kind::Warning);
    EXPECT_EQ(describeDifference(before, snapshotTree(profile())), "");
}

} // namespace
