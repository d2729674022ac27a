/*
 * Tests the main window's start-up checks and its settings: the titles, the Import tab caption,
 * the warning about a running browser or a profile in use, the privacy.ini switch, the about box
 * and the click-to-explain notices. RunningProcess copies /bin/sleep under a chosen name and runs
 * it, so the process check sees a real process with that name. The parameterised rows show that
 * only the exact name warns. Tests that a real browser on the machine would break skip themselves.
 */
#include <filesystem>

#include <QCheckBox>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>

#include <sys/stat.h>
#include <unistd.h>

#include "About.h"
#include "AppTexts.h"
#include "ClickableLabel.h"
#include "Startup.h"
#include "WindowTestSupport.h"
#include "quor/platform/Processes.h"

namespace fs = std::filesystem;
using quor::test::readFile;
using quor::test::ShownDialog;
using quor::test::writeFile;

namespace {

class MainWindow : public quor::test::WindowTest
{};

TEST_F(MainWindow, CaptionAndApplicationTitle)
{
    // setUpApplication sets the application name, which is separate from the window's own title.
    quor::app::setUpApplication();
    EXPECT_EQ(QCoreApplication::applicationName(), "Quor Backup and Config Tool");
    EXPECT_EQ(window().windowTitle(), "Quor Config & Backup Tool for QuorPortable");
}

TEST_F(MainWindow, ImportTabIsCaptionedWhenShown)
{
    // Six tabs are expected. The caption is overwritten before showing, to prove that showing sets
    // it back to "Import".
    auto* tabs = part<QTabWidget>("PageControl1");
    ASSERT_EQ(tabs->count(), 6);
    const int index = tabs->indexOf(part<QWidget>("TabSheet4"));
    tabs->setTabText(index, "Something else");
    shownWindow();
    EXPECT_EQ(tabs->tabText(index), "Import");
}

TEST_F(MainWindow, QuietStartWhenNoBrowserRuns)
{
    // A real process of that name would trigger the warning, so the test could not pass.
    if (quor::platform::IsProcessRunning("chrome", false)) {
        GTEST_SKIP() << "a browser named chrome runs on this machine";
    }
    shownWindow();
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.texts().join(" | ").toStdString();
}

// A real process under the given name: /bin/sleep copied and started.
class RunningProcess
{
public:
    // The copy gives the executable the wanted name in the process table. Sleeping 30 s keeps it
    // alive through the test, and the destructor kills and reaps it.
    RunningProcess(const fs::path& folder, const std::string& name)
    {
        const fs::path exe = folder / name;
        fs::copy_file("/bin/sleep", exe);
        m_process.start(QString::fromStdString(exe.string()), {"30"});
        if (!m_process.waitForStarted()) {
            throw std::runtime_error("cannot start " + exe.string());
        }
    }

    ~RunningProcess()
    {
        // Kills first, then waits, so no process outlives the test.
        m_process.kill();
        m_process.waitForFinished();
    }

    RunningProcess(const RunningProcess&) = delete;
    RunningProcess& operator=(const RunningProcess&) = delete;
    RunningProcess(RunningProcess&&) = delete;
    RunningProcess& operator=(RunningProcess&&) = delete;

private:
    QProcess m_process;
};

// processName is the name the copied executable runs under. warns says whether that name must
// trigger the warning.
struct BrowserCase
{
    const char* name;
    const char* processName;
    bool warns;
};

class RunningBrowserWarning : public quor::test::WindowTest,
                              public ::testing::WithParamInterface<BrowserCase>
{};

TEST_P(RunningBrowserWarning, WarnsOnlyForTheBrowsersName)
{
    // Only rows that expect no warning can be broken by a real chrome process, so only they skip.
    if (!GetParam().warns && quor::platform::IsProcessRunning("chrome", false)) {
        GTEST_SKIP() << "a browser named chrome runs on this machine";
    }
    quor::test::TempDir bin;
    RunningProcess process(bin.path(), GetParam().processName);
    shownWindow();
    const bool warned = !dialogs.shown.empty() &&
                        dialogs.shown.front().text ==
                            "Please close all running browser instances before you continue!";
    EXPECT_EQ(warned, GetParam().warns) << dialogs.texts().join(" | ").toStdString();
    if (warned) {
        EXPECT_EQ(dialogs.shown.front().caption, "Warning");
        EXPECT_EQ(dialogs.shown.front().kind, ShownDialog::Kind::Warning);
    }
}

// Extra characters after or before the name, as in chrome2 and xchrome, must not match, so only
// the whole name warns.
INSTANTIATE_TEST_SUITE_P(Table,
                         RunningBrowserWarning,
                         ::testing::Values(BrowserCase{"chrome", "chrome", true},
                                           BrowserCase{"digit_behind", "chrome2", false},
                                           BrowserCase{"letter_in_front", "xchrome", false}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(MainWindow, WarnsWhenThePortableProfileIsInUse)
{
    // The same host-and-pid lock link as in the other suites, placed in the portable profile.
    fs::create_symlink(quor::platform::hostName() + "-" + std::to_string(getpid()),
                       folder.path() / "Profile" / "SingletonLock");
    shownWindow();
    ASSERT_FALSE(dialogs.shown.empty());
    EXPECT_EQ(dialogs.shown.front().text,
              "Please close all running browser instances before you continue!");
}

// An existing file ticks the box on open and is rewritten with fixed content, whatever it held
// before.
TEST_F(MainWindow, PresentPrivacyFileChecksTheBoxAndIsRewritten)
{
    const fs::path privacy = folder.path() / "Quor" / "privacy.ini";
    writeFile(privacy, "whatever was here before\n");
    openedWindow();
    EXPECT_TRUE(part<QCheckBox>("CheckBox1")->isChecked());
    EXPECT_EQ(readFile(privacy), "\x31\x0D\x0A");
}

// Opening must not create the file when it is absent.
TEST_F(MainWindow, AbsentPrivacyFileLeavesTheBoxUncheckedAndCreatesNothing)
{
    openedWindow();
    EXPECT_FALSE(part<QCheckBox>("CheckBox1")->isChecked());
    EXPECT_FALSE(fs::exists(folder.path() / "Quor" / "privacy.ini"));
}

// Ticking writes the same content as the rewrite on open, and unticking deletes the file. Neither
// shows a dialog.
TEST_F(MainWindow, PrivacySwitchWritesAndDeletes)
{
    const fs::path privacy = folder.path() / "Quor" / "privacy.ini";
    auto* box = part<QCheckBox>("CheckBox1");
    openedWindow();
    box->click();
    EXPECT_EQ(readFile(privacy), "\x31\x0D\x0A");
    box->click();
    EXPECT_FALSE(fs::exists(privacy));
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.texts().join(" | ").toStdString();
}

// With the folder gone the write fails. The box stays ticked, the folder is not recreated, and one
// error box names the full file path and ends with a stop.
TEST_F(MainWindow, PrivacySwitchWithoutBrowserFolderReportsTheFile)
{
    fs::remove_all(folder.path() / "Quor");
    auto* box = part<QCheckBox>("CheckBox1");
    openedWindow();
    box->click();

    EXPECT_TRUE(box->isChecked());
    EXPECT_FALSE(fs::exists(folder.path() / "Quor"));
    ASSERT_EQ(dialogs.shown.size(), 1U);
    const auto& box1 = dialogs.shown.front();
    EXPECT_EQ(box1.kind, ShownDialog::Kind::Error);
    EXPECT_EQ(box1.caption, "Quor Backup and Config Tool");
    EXPECT_TRUE(box1.text.contains(
        QString::fromStdString((folder.path() / "Quor" / "privacy.ini").string())))
        << box1.text.toStdString();
    EXPECT_TRUE(box1.text.endsWith('.'));
}

// Two clicks must reuse one modeless box. OKButton hides it, and the next click shows the same
// child again, so findChildren still finds exactly one.
TEST_F(MainWindow, AboutBoxShowsOnceAndAgainAfterClosing)
{
    auto* button = part<QPushButton>("Button2");
    openedWindow();
    button->click();
    button->click();
    const auto boxes = window().findChildren<quor::app::TAboutBox*>();
    ASSERT_EQ(boxes.size(), 1);
    auto* about = boxes.front();
    EXPECT_TRUE(about->isVisible());
    EXPECT_FALSE(about->isModal());
    // The Version label must contain the build's QUOR_VERSION.
    EXPECT_TRUE(quor::test::child<QLabel>(*about, "Version")->text().contains(QUOR_VERSION));

    quor::test::child<QPushButton>(*about, "OKButton")->click();
    EXPECT_FALSE(about->isVisible());
    button->click();
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(window().findChildren<quor::app::TAboutBox*>().size(), 1);
}

TEST_F(MainWindow, PrivacyExplanationOnClick)
{
    auto* label = part<quor::app::ClickableLabel>("Label9");
    openedWindow();
    part<QTabWidget>("PageControl1")->setCurrentWidget(part<QWidget>("TabSheet5"));
    const QPointF inside(2, 2);
    // A left-button release at (2, 2) inside the label is sent directly, with no press before it,
    // and that alone must show the explanation.
    QMouseEvent release(QEvent::MouseButtonRelease,
                        inside,
                        label->mapToGlobal(inside),
                        Qt::LeftButton,
                        Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(label, &release);

    ASSERT_EQ(dialogs.shown.size(), 1U);
    EXPECT_EQ(dialogs.shown.front().kind, ShownDialog::Kind::Warning);
    EXPECT_EQ(dialogs.shown.front().caption, "Warning");
    EXPECT_EQ(dialogs.shown.front().text,
              "With this option you can disable sporadic outgoing connections to servers for "
              "update checks, "
              "outdated plugins, safe browsing list, translation etc.\n\n"
              "Attention: This can impair the browser functionality and some components may not "
              "work as they "
              "should.");
}

// Ticking and then unticking must show exactly one notice, the one for ticking.
TEST_F(MainWindow, CacheNoticeOnlyWhenTicked)
{
    auto* purge = part<QCheckBox>("CheckBox2");
    openedWindow();
    purge->click();
    purge->click();
    ASSERT_EQ(dialogs.shown.size(), 1U);
    EXPECT_EQ(dialogs.shown.front().caption, "Delete Cache");
    EXPECT_EQ(dialogs.shown.front().kind, ShownDialog::Kind::Information);
    EXPECT_EQ(dialogs.shown.front().text,
              "Application may hang a few seconds before the backup starts when you have a lot of "
              "cached files.  "
              "Just be patient.");
}

} // namespace
