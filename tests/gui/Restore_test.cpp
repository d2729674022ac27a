/*
 * Drives the main window's restore: a name is typed into RestoreFileName, BitBtn2 is clicked, and
 * the scripted dialogs answer the overwrite question. Each case builds an old profile and a source
 * tree, packs the source with the 7z command line, and compares snapshots of the profile before
 * and after. A refusal, an empty path or a broken archive must leave the profile as it was. A
 * success must make the profile equal to the source. In every case the button must return to its
 * idle state.
 */
#include <filesystem>

#include <QPushButton>

#include "FileNameEdit.h"
#include "WindowTestSupport.h"

namespace fs = std::filesystem;
using quor::test::describeDifference;
using quor::test::ShownDialog;
using quor::test::snapshotTree;
using quor::test::writeFile;

namespace {

// The exact question the window must ask before a restore; a No answer ends the restore.
const char* const kOverwriteQuestion = "Any existing profile data will be overwritten. Continue?";

class RestoreWindow : public quor::test::WindowTest
{
protected:
    void SetUp() override
    {
        // "Old Only" exists only in the profile, so a successful restore, which must make the
        // profile equal to the source, shows that old entries are removed rather than merged.
        writeFile(profile() / "Default" / "History", "old history");
        writeFile(profile() / "Old Only", "present before the restore");
        writeFile(m_source / "Default" / "History", "restored history");
        writeFile(m_source / "Default" / "Bookmarks", "restored bookmarks");
        writeFile(m_source / "Local State", "{}");
        // The window is made only here, after both trees exist.
        openedWindow();
    }

    fs::path profile() const { return folder.path() / "Profile"; }

    const fs::path& source() const { return m_source.path(); }

    // An archive of the source tree, made by the 7z command line.
    fs::path archiveOfSource(const std::string& name)
    {
        const fs::path archive = m_archives / name;
        // 7z runs inside the source folder and adds ".", so entries are stored relative to it; the
        // archive goes to a separate temporary folder, so it is not part of what gets packed.
        const auto made =
            quor::test::runProcess({"7z", "a", "-t7z", archive.string(), "."}, m_source.path());
        EXPECT_EQ(made.exitCode, 0) << made.output;
        return archive;
    }

    void restoreFrom(const QString& text)
    {
        part<quor::app::FileNameEdit>("RestoreFileName")->setText(text);
        // BitBtn2 is the start button whose idle state expectIdleButton checks.
        part<QPushButton>("BitBtn2")->click();
    }

    void expectIdleButton()
    {
        auto* button = part<QPushButton>("BitBtn2");
        // After any outcome the button must read "Start Restore" and be enabled again.
        EXPECT_EQ(button->text(), "Start Restore");
        EXPECT_TRUE(button->isEnabled());
    }

private:
    quor::test::TempDir m_source;
    quor::test::TempDir m_archives;
};

TEST_F(RestoreWindow, EmptyPathAsksNothingAndChangesNothing)
{
    const auto before = snapshotTree(profile());
    restoreFrom("");
    // An empty name is turned away before any question, so no dialog is recorded.
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(describeDifference(before, snapshotTree(profile())), "");
    expectIdleButton();
}

TEST_F(RestoreWindow, AnswerNoLeavesTheProfileAlone)
{
    const auto archive = archiveOfSource("b.7z");
    const auto before = snapshotTree(profile());
    // The single scripted answer is No, and the overwrite question consumes it.
    dialogs.answers.push_back(false);
    restoreFrom(QString::fromStdString(archive.string()));

    ASSERT_EQ(dialogs.shown.size(), 1U);
    EXPECT_EQ(dialogs.shown.front().kind, ShownDialog::Kind::Question);
    EXPECT_EQ(dialogs.shown.front().caption, "Warning");
    EXPECT_EQ(dialogs.shown.front().text, kOverwriteQuestion);
    EXPECT_EQ(describeDifference(before, snapshotTree(profile())), "");
    expectIdleButton();
}

struct SuccessCase
{
    const char* name;
    const char* archiveName;
    bool quoted; // as the browse button shows a name with spaces
};

class RestoreSuccess : public RestoreWindow, public ::testing::WithParamInterface<SuccessCase>
{};

TEST_P(RestoreSuccess, ReplacesTheOldContents)
{
    const auto archive = archiveOfSource(GetParam().archiveName);
    const QString path = QString::fromStdString(archive.string());
    dialogs.answers.push_back(true);
    // With quoted set, the name is wrapped in double quotes as the browse button shows it, so the
    // window has to strip them.
    restoreFrom(GetParam().quoted ? '"' + path + '"' : path);

    ASSERT_TRUE(dialogs.last());
    EXPECT_EQ(dialogs.last()->text, "Restore process is complete!")
        << dialogs.texts().join(" | ").toStdString();
    EXPECT_EQ(dialogs.last()->caption, "Info");
    // Source and restored profile must match entry for entry, which also requires "Old Only" to be
    // gone.
    EXPECT_EQ(describeDifference(snapshotTree(source(), false), snapshotTree(profile(), false)),
              "");
    expectIdleButton();
}

INSTANTIATE_TEST_SUITE_P(Table,
                         RestoreSuccess,
                         ::testing::Values(SuccessCase{"plain_name", "backup.7z", false},
                                           SuccessCase{
                                               "chosen_name_with_spaces", "my backup.7z", true}),
                         [](const auto& row) { return std::string(row.param.name); });

struct FailureCase
{
    const char* name;
    // Breaks the freshly made archive before the restore starts.
    void (*spoil)(const fs::path& archive);
    // The component asks for the last volume of what it cannot read as one
    // file; the user gives up.
    bool asksForVolume;
};

class RestoreFailure : public RestoreWindow, public ::testing::WithParamInterface<FailureCase>
{};

TEST_P(RestoreFailure, KeepsTheOldContentsAndSaysWhy)
{
    const auto archive = archiveOfSource("b.7z");
    GetParam().spoil(archive);
    const auto before = snapshotTree(profile());
    dialogs.answers.push_back(true);
    if (GetParam().asksForVolume) {
        // An empty name is the scripted Cancel for the dialog that asks for the last volume.
        dialogs.files.emplace_back();
    }
    restoreFrom(QString::fromStdString(archive.string()));

    // Any scripted file answer must have been consumed, which shows that the volume dialog did
    // appear.
    EXPECT_TRUE(dialogs.files.empty());
    EXPECT_FALSE(dialogs.texts().contains("Restore process is complete!"));
    ASSERT_TRUE(dialogs.last());
    // The failure must end in a warning that gives a reason, not in the completion message.
    EXPECT_EQ(dialogs.last()->kind, ShownDialog::Kind::Warning);
    EXPECT_FALSE(dialogs.last()->text.isEmpty());
    EXPECT_EQ(describeDifference(before, snapshotTree(profile())), "");
    expectIdleButton();
}

INSTANTIATE_TEST_SUITE_P(
    Table,
    RestoreFailure,
    ::testing::Values(FailureCase{"not_an_archive",
                                  [](const fs::path& a) { writeFile(a, "not an archive at all"); },
                                  true},
                      FailureCase{
                          "truncated",
                          [](const fs::path& a) { fs::resize_file(a, fs::file_size(a) / 2); },
                          false},
                      FailureCase{"missing", [](const fs::path& a) { fs::remove(a); }, false}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
