/*
 * Drives the backup part of the main window through its widgets, with scripted dialogs. The
 * fixture fills a fake portable profile, types an archive path into BackupFileDir and clicks
 * BitBtn1. The tests then check the dialogs shown, the files on disk and the button state.
 * Parameterised suites cover the cache purge box, four ways the output path can fail, and closing
 * the window mid-run. Runs that must be interrupted use OnceTheTotalIsKnown, a zero-interval timer
 * that fires from the events pumped during the backup and acts once the progress bar's maximum
 * changes.
 */
#include <filesystem>
#include <functional>
#include <random>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <unistd.h>

#include "FileNameEdit.h"
#include "WindowTestSupport.h"
#include "quor/platform/Processes.h"

namespace fs = std::filesystem;
using quor::test::ShownDialog;
using quor::test::writeFile;

namespace {

class BackupWindow : public quor::test::WindowTest
{
protected:
    // Files go at the top level, in Default, and under User Data/Default/Cache, so tests can tell
    // kept data from purged cache. The window is opened only after they exist.
    void SetUp() override
    {
        writeFile(profile() / "Local State", "{\"browser\":{}}");
        writeFile(profile() / "Default" / "History", "history rows");
        writeFile(profile() / "Default" / "Bookmarks", "{\"roots\":{}}");
        writeFile(profile() / "User Data" / "Default" / "Cache" / "data_1", "cached bytes");
        openedWindow();
    }

    fs::path profile() const { return folder.path() / "Profile"; }

    // Sets the path text directly instead of using the browse button, then starts the backup.
    // Callers read the results right after this returns, so the click must come back only when the
    // run has ended.
    void backUpTo(const QString& text)
    {
        part<quor::app::FileNameEdit>("BackupFileDir")->setText(text);
        part<QPushButton>("BitBtn1")->click();
    }

    // True only if some dialog showed exactly the success text.
    bool saidComplete() const { return dialogs.texts().contains("Backup complete!"); }

    // The state every test expects after a run ends, whether it succeeded, failed, was cancelled
    // or never started.
    void expectIdleButton()
    {
        auto* button = part<QPushButton>("BitBtn1");
        EXPECT_EQ(button->text(), "Start Backup");
        EXPECT_TRUE(button->isEnabled());
        EXPECT_FALSE(window().actionRunning());
    }
};

// An empty path must stop before any dialog or file change. The whole temp folder, profile
// included, is compared.
TEST_F(BackupWindow, EmptyPathDoesNothing)
{
    const auto before = quor::test::snapshotTree(folder.path());
    backUpTo("");
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(quor::test::describeDifference(before, quor::test::snapshotTree(folder.path())), "");
    expectIdleButton();
}

// A SingletonLock link naming this host and this process's pid makes the profile look held by a
// running browser. Answering no to the single question must leave the output folder empty.
TEST_F(BackupWindow, AsksFirstWhenTheBrowserHoldsTheProfile)
{
    fs::create_symlink(quor::platform::hostName() + "-" + std::to_string(getpid()),
                       profile() / "SingletonLock");
    quor::test::TempDir out;
    dialogs.answers.push_back(false);
    backUpTo(QString::fromStdString((out / "b.7z").string()));

    ASSERT_EQ(dialogs.shown.size(), 1U);
    EXPECT_EQ(dialogs.shown.front().kind, ShownDialog::Kind::Question);
    EXPECT_TRUE(fs::is_empty(out.path()));
    expectIdleButton();
}

// The browse button shows the picked path in quotes. The backup then writes the file name with its
// spaces removed, so "profile backup.7z" becomes "profilebackup.7z", while the folder "my backups"
// keeps its space. The archive is valid if the t command of run7z exits with 0.
TEST_F(BackupWindow, ChosenNameWithSpacesIsWrittenWithoutThem)
{
    quor::test::TempDir out;
    fs::create_directories(out / "my backups");
    const fs::path typed = out / "my backups" / "profile backup.7z";
    dialogs.files.push_back(QString::fromStdString(typed.string()));
    quor::test::child<QAbstractButton>(*part<quor::app::FileNameEdit>("BackupFileDir"), "browse")
        ->click();
    const QString shown = part<quor::app::FileNameEdit>("BackupFileDir")->text();
    EXPECT_EQ(shown, '"' + QString::fromStdString(typed.string()) + '"');

    part<QPushButton>("BitBtn1")->click();

    const fs::path written = out / "my backups" / "profilebackup.7z";
    ASSERT_TRUE(fs::exists(written)) << dialogs.texts().join(" | ").toStdString();
    EXPECT_EQ(quor::test::run7z({"t", written.string()}).exitCode, 0);
    ASSERT_TRUE(dialogs.last());
    EXPECT_EQ(dialogs.last()->text, "Backup complete!");
    EXPECT_EQ(dialogs.last()->caption, "Info");
    EXPECT_EQ(dialogs.last()->kind, ShownDialog::Kind::Information);
    auto* bar = part<QProgressBar>("ProgressBar1");
    // A finished run leaves the bar full.
    EXPECT_EQ(bar->value(), bar->maximum());
    expectIdleButton();
}

// One row per state of the purge box. name becomes the test's suffix.
struct PurgeCase
{
    const char* name;
    bool ticked;
};

class BackupPurge : public BackupWindow, public ::testing::WithParamInterface<PurgeCase>
{};

// Ticked, the cache file is deleted from the profile and missing from the archive listing.
// Unticked, it stays in both. History checks that the purge removes nothing else.
TEST_P(BackupPurge, DeletesTheCacheOnlyWhenTicked)
{
    quor::test::TempDir out;
    part<QCheckBox>("CheckBox2")->setChecked(GetParam().ticked);
    backUpTo(QString::fromStdString((out / "b.7z").string()));

    ASSERT_TRUE(saidComplete()) << dialogs.texts().join(" | ").toStdString();
    const fs::path cached = profile() / "User Data" / "Default" / "Cache" / "data_1";
    EXPECT_EQ(fs::exists(cached), !GetParam().ticked);
    EXPECT_TRUE(fs::exists(profile() / "Default" / "History"));
    const auto listing = quor::test::run7z({"l", (out / "b.7z").string()}).output;
    EXPECT_EQ(listing.find("data_1") != std::string::npos, !GetParam().ticked);
}

INSTANTIATE_TEST_SUITE_P(Table,
                         BackupPurge,
                         ::testing::Values(PurgeCase{"ticked", true}, PurgeCase{"unticked", false}),
                         [](const auto& row) { return std::string(row.param.name); });

// One way the output path can fail. spoil runs on the empty temp folder before the backup is
// pointed at target below it.
struct FailureCase
{
    const char* name;
    // The archive path below a temporary folder, and how to spoil it.
    const char* target;
    void (*spoil)(const fs::path& out);
};

class BackupFailure : public BackupWindow, public ::testing::WithParamInterface<FailureCase>
{};

// Whatever the failure, the last dialog is a warning with text, no success is shown, and the
// output folder is unchanged from its state right after spoiling.
TEST_P(BackupFailure, ShowsTheFailureAndLeavesNoArchive)
{
    // Root ignores the folder's missing write bit, so this row cannot fail when run as root.
    if (std::string(GetParam().name) == "read_only_folder" && geteuid() == 0) {
        GTEST_SKIP() << "root writes into read-only folders";
    }
    quor::test::TempDir out;
    GetParam().spoil(out.path());
    const auto before = quor::test::snapshotTree(out.path());
    backUpTo(QString::fromStdString((out / GetParam().target).string()));

    EXPECT_FALSE(saidComplete());
    ASSERT_TRUE(dialogs.last());
    EXPECT_EQ(dialogs.last()->kind, ShownDialog::Kind::Warning);
    EXPECT_FALSE(dialogs.last()->text.isEmpty());
    EXPECT_EQ(quor::test::describeDifference(before, quor::test::snapshotTree(out.path())), "");
    expectIdleButton();
}

// The rows are: missing_folder spoils nothing, so missing/ never exists; target_is_a_folder makes
// the target a directory; folder_is_a_file puts a plain file where the parent folder should be;
// read_only_folder gives the owner read and execute but no write permission.
INSTANTIATE_TEST_SUITE_P(
    Table,
    BackupFailure,
    ::testing::Values(FailureCase{"missing_folder", "missing/b.7z", [](const fs::path&) {}},
                      FailureCase{
                          "target_is_a_folder",
                          "taken",
                          [](const fs::path& out) { fs::create_directories(out / "taken"); }},
                      FailureCase{"folder_is_a_file",
                                  "plain/b.7z",
                                  [](const fs::path& out) { writeFile(out / "plain", "a file"); }},
                      FailureCase{"read_only_folder",
                                  "locked/b.7z",
                                  [](const fs::path& out) {
                                      fs::create_directories(out / "locked");
                                      fs::permissions(out / "locked",
                                                      fs::perms::owner_read |
                                                          fs::perms::owner_exec);
                                  }}),
    [](const auto& row) { return std::string(row.param.name); });

// Incompressible bytes, so the engine reports progress several times.
void writeNoise(const fs::path& file, std::size_t size)
{
    // The fixed seed makes every run write the same bytes. Each char keeps the low 8 bits of a
    // 32-bit draw.
    std::mt19937 gen(7);
    std::string bytes(size, '\0');
    for (auto& b : bytes) {
        b = static_cast<char>(gen());
    }
    writeFile(file, bytes);
}

// Runs a step once, from the events the progress handler pumps, as soon as
// the run has announced its total (the bar left its idle range).
class OnceTheTotalIsKnown
{
public:
    // The idle maximum is read here, so the object must be built before the run starts. The step
    // fires on the first tick that sees a different maximum.
    OnceTheTotalIsKnown(QProgressBar* bar, std::function<void()> step)
        : m_idleMaximum(bar->maximum())
    {
        // With interval 0 the timer fires on every pass of the event loop, so the check runs each
        // time the progress handler pumps events.
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this, bar, step = std::move(step)] {
            if (bar->maximum() != m_idleMaximum) {
                // Stopping first keeps the step to a single run, even if the step pumps events
                // itself.
                m_timer.stop();
                step();
            }
        });
        m_timer.start();
    }

private:
    int m_idleMaximum;
    QTimer m_timer;
};

// 256 << 10 = 262144 bytes of noise keeps the run going long enough to report progress. Mid-run,
// the step records that the other buttons were disabled and BitBtn1 read "Running...", then clicks
// CancelBackup.
TEST_F(BackupWindow, CancelFromTheProgressStopsAndLeavesNoArchive)
{
    writeNoise(profile() / "Default" / "Favicons", 256U << 10U);
    quor::test::TempDir out;
    bool othersDisabled = false;
    const OnceTheTotalIsKnown cancel(part<QProgressBar>("ProgressBar1"), [&] {
        othersDisabled = !part<QPushButton>("BitBtn2")->isEnabled() &&
                         !part<QPushButton>("Button3")->isEnabled() &&
                         !part<QPushButton>("Button5")->isEnabled() &&
                         !part<QPushButton>("BitBtn1")->isEnabled() &&
                         part<QPushButton>("BitBtn1")->text() == "Running...";
        part<QPushButton>("CancelBackup")->click();
    });
    backUpTo(QString::fromStdString((out / "b.7z").string()));

    EXPECT_TRUE(othersDisabled);
    EXPECT_FALSE(saidComplete());
    // A cancelled run must leave no partial archive behind.
    EXPECT_TRUE(fs::is_empty(out.path())) << dialogs.texts().join(" | ").toStdString();
    ASSERT_TRUE(dialogs.last());
    EXPECT_EQ(dialogs.last()->kind, ShownDialog::Kind::Information);
    EXPECT_TRUE(dialogs.last()->text.contains("cancel", Qt::CaseInsensitive))
        << dialogs.last()->text.toStdString();
    expectIdleButton();
}

// answer is the reply scripted for the question that closing mid-run asks.
struct CloseCase
{
    const char* name;
    bool answer;
};

class CloseDuringBackup : public BackupWindow, public ::testing::WithParamInterface<CloseCase>
{};

// Closing during the run must ask, and must leave the window visible at that moment. Yes cancels
// the run and closes the window afterwards, with no archive and no success message. No lets the
// run finish and the window stay open. The processEvents call lets pending events run before the
// checks.
TEST_P(CloseDuringBackup, AsksAndClosesOnlyOnceTheBackupEnded)
{
    writeNoise(profile() / "Default" / "Favicons", 256U << 10U);
    quor::test::TempDir out;
    dialogs.answers.push_back(GetParam().answer);
    bool stillOpenWhileRunning = false;
    const OnceTheTotalIsKnown close(part<QProgressBar>("ProgressBar1"), [&] {
        window().close();
        stillOpenWhileRunning = window().isVisible();
    });
    backUpTo(QString::fromStdString((out / "b.7z").string()));
    QCoreApplication::processEvents();

    EXPECT_TRUE(stillOpenWhileRunning);
    // The scripted answer was consumed, so the close did ask.
    EXPECT_TRUE(dialogs.answers.empty());
    EXPECT_EQ(window().isVisible(), !GetParam().answer);
    EXPECT_EQ(saidComplete(), !GetParam().answer);
    EXPECT_EQ(fs::exists(out / "b.7z"), !GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(Table,
                         CloseDuringBackup,
                         ::testing::Values(CloseCase{"cancel_and_close", true},
                                           CloseCase{"keep_running", false}),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
