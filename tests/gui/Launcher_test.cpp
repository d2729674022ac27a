/*
 * Tests the launcher buttons of the main window. Button4 saves a launcher file through a scripted
 * save dialog, and Button1, with no browser present, must warn and name what is missing.
 */
#include <filesystem>

#include <QLineEdit>
#include <QPushButton>

#include "WindowTestSupport.h"

namespace fs = std::filesystem;

namespace {

class LauncherWindow : public quor::test::WindowTest
{
protected:
    void SetUp() override { openedWindow(); }
};

TEST_F(LauncherWindow, CancelledSaveWritesNothing)
{
    quor::test::TempDir out;
    // The save dialog is the only dialog shown, and cancelling it must write nothing.
    dialogs.files.emplace_back(); // Cancel
    part<QPushButton>("Button4")->click();
    EXPECT_TRUE(fs::is_empty(out.path()));
    ASSERT_EQ(dialogs.shown.size(), 1U);
    EXPECT_EQ(dialogs.shown.front().kind, quor::test::ShownDialog::Kind::SaveFile);
}

// The chosen name gets ".desktop" appended, so "Quor here" becomes "Quor here.desktop". The file
// must hold the browser path below folder and the typed user agent, and no dialog may follow the
// save one.
TEST_F(LauncherWindow, SavesALauncherWithTheTypedUserAgent)
{
    quor::test::TempDir out;
    part<QLineEdit>("Edit1")->setText("Agent \"Q\" 1.0");
    dialogs.files.push_back(QString::fromStdString((out / "Quor here").string()));
    part<QPushButton>("Button4")->click();

    const fs::path launcher = out / "Quor here.desktop";
    ASSERT_TRUE(fs::exists(launcher)) << dialogs.texts().join(" | ").toStdString();
    const std::string text = quor::test::readFile(launcher);
    EXPECT_NE(text.find((folder.path() / "Quor" / "chrome").string()), std::string::npos) << text;
    EXPECT_NE(text.find("Agent"), std::string::npos) << text;
    EXPECT_EQ(dialogs.shown.size(), 1U) << dialogs.texts().join(" | ").toStdString();
}

TEST_F(LauncherWindow, StartWithoutBrowserSaysWhatIsMissing)
{
    part<QPushButton>("Button1")->click();
    ASSERT_EQ(dialogs.shown.size(), 1U);
    EXPECT_EQ(dialogs.shown.front().kind, quor::test::ShownDialog::Kind::Warning);
    EXPECT_TRUE(dialogs.shown.front().text.contains("chrome"))
        << dialogs.shown.front().text.toStdString();
}

} // namespace
