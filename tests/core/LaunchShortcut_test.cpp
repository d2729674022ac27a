/*
 * Tests CreateBrowserShortcut, which writes a desktop launcher for the browser, and
 * launcherFileName, which picks the launcher's file name. expectLauncherFor checks each written
 * file with desktop-file-validate and checks its 0755 mode. It then parses the Exec value back
 * with parseExecValue and demands the exact argument list, plus the Path, Terminal and Type
 * values. Parameter tables cover user agents that must survive quoting unchanged and ones with
 * control characters that must be refused with nothing written. A third table covers file-name
 * cases, and fixed tests cover naming, the icon, replacing an older file and an unwritable folder.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "quor/core/Launch.h"
#include "quor/platform/DesktopEntry.h"

namespace fs = std::filesystem;
using quor::core::CreateBrowserShortcut;
using quor::core::launcherFileName;
using quor::core::ProgramLayout;
using quor::platform::findDesktopEntryValue;
using quor::platform::parseExecValue;
using quor::test::readFile;
using quor::test::runProcess;
using quor::test::TempDir;
using quor::test::writeFile;

namespace {

class BrowserShortcut : public ::testing::Test
{
protected:
    BrowserShortcut()
        : m_layout(m_tmp / "Quor $Portable 100%")
    {
        writeFile(m_layout.browserExecutable(), "#!/bin/sh\n");
    }

    // The file validates, and its Exec line runs exactly the intended arguments.
    void expectLauncherFor(const fs::path& file, const std::string& userAgent) const
    {
        // The validator must exit 0 and print nothing, so warnings fail the test as well as
        // errors.
        const auto check = runProcess({"desktop-file-validate", file.string()});
        EXPECT_EQ(check.exitCode, 0) << check.output;
        EXPECT_EQ(check.output, "");
        // Masking with perms::all compares only the permission bits, which must be rwxr-xr-x.
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, static_cast<fs::perms>(0755));
        const std::string text = readFile(file);
        const std::vector<std::string> expected{m_layout.browserExecutable().string(),
                                                "-user-data-dir=" + m_layout.profileDir().string(),
                                                "--user-agent=" + userAgent};
        // This is a round trip: unescaping Exec must give back executable, profile switch and user
        // agent as separate, unchanged arguments. A missing Exec key parses from empty text and
        // fails the comparison.
        EXPECT_EQ(parseExecValue(findDesktopEntryValue(text, "Exec").value_or("")), expected)
            << text;
        // The launcher's working folder must be the browser's own folder.
        EXPECT_EQ(findDesktopEntryValue(text, "Path"), m_layout.browserDir().string());
        EXPECT_EQ(findDesktopEntryValue(text, "Terminal"), "false");
        EXPECT_EQ(findDesktopEntryValue(text, "Type"), "Application");
    }

    TempDir m_tmp;
    ProgramLayout m_layout;
};

struct UserAgentCase
{
    const char* name;
    std::string userAgent;
};

class ShortcutUserAgent : public BrowserShortcut,
                          public ::testing::WithParamInterface<UserAgentCase>
{};

TEST_P(ShortcutUserAgent, ReachesTheBrowserAsTyped)
{
    const fs::path file = m_tmp / "Quor.desktop";

    // The executable is passed separately from the layout, here the layout's own browser path.
    const auto outcome =
        CreateBrowserShortcut(m_layout, m_layout.browserExecutable(), file, GetParam().userAgent);

    ASSERT_TRUE(outcome.succeeded()) << outcome.message();
    expectLauncherFor(file, GetParam().userAgent);
}

INSTANTIATE_TEST_SUITE_P(
    Table,
    ShortcutUserAgent,
    ::testing::Values(UserAgentCase{"empty", ""},
                      UserAgentCase{"spaces",
                                    "Mozilla/5.0 (X11; Linux x86_64) Gecko/20100101 Firefox/115.0"},
                      UserAgentCase{"doubleQuotes", R"(say "hello")"},
                      UserAgentCase{"singleQuotes", "it's"},
                      UserAgentCase{"backslashes", R"(C:\Program Files\x \" \\)"},
                      UserAgentCase{"dollarHome", "$HOME ${PATH}"},
                      UserAgentCase{"fieldCode", "%u %f %% 100%"},
                      UserAgentCase{"backticks", "`rm -rf ~` $(id)"},
                      UserAgentCase{"shellSyntax", "a;b|c&d>e<f*g?h#i~j"},
                      UserAgentCase{"nonAscii", "Ünïcødé 日本語 🦊"}),
    [](const auto& row) { return std::string(row.param.name); });

class ShortcutRejectedUserAgent : public BrowserShortcut,
                                  public ::testing::WithParamInterface<UserAgentCase>
{};

// A control character would split the launcher's line and the browser's
// User-Agent header: refused, and nothing is written.
TEST_P(ShortcutRejectedUserAgent, WritesNothing)
{
    const fs::path file = m_tmp / "Quor.desktop";

    const auto outcome =
        CreateBrowserShortcut(m_layout, m_layout.browserExecutable(), file, GetParam().userAgent);

    EXPECT_EQ(outcome.status(), quor::core::Outcome::Status::Failed);
    EXPECT_NE(outcome.message().find("control characters"), std::string::npos) << outcome.message();
    // The file must not exist afterwards, so the check happens before anything is created.
    EXPECT_FALSE(fs::exists(file));
}

INSTANTIATE_TEST_SUITE_P(Table,
                         ShortcutRejectedUserAgent,
                         ::testing::Values(UserAgentCase{"newline", "Mozilla\nX-Injected: 1"},
                                           UserAgentCase{"carriageReturn", "Mozilla\r"},
                                           UserAgentCase{"tab", "a\tb"},
                                           UserAgentCase{"escape", "a\x1b[31m"}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(BrowserShortcut, AppendsTheExtensionAndNamesTheLauncherAfterTheFile)
{
    const auto outcome = CreateBrowserShortcut(
        m_layout, m_layout.browserExecutable(), m_tmp / "Quor Firefox UA", "ua");

    ASSERT_TRUE(outcome.succeeded()) << outcome.message();
    const fs::path file = m_tmp / "Quor Firefox UA.desktop";
    expectLauncherFor(file, "ua");
    // Name is taken from the chosen file name, without the extension.
    EXPECT_EQ(findDesktopEntryValue(readFile(file), "Name"), "Quor Firefox UA");
    // The success message names the final path, extension included.
    EXPECT_NE(outcome.message().find(file.string()), std::string::npos) << outcome.message();
}

TEST_F(BrowserShortcut, UsesTheBrowsersIconWhenThereIsOne)
{
    // With this file beside the browser, Icon must hold its absolute path.
    writeFile(m_layout.browserDir() / "product_logo_48.png", "png");
    const fs::path file = m_tmp / "Quor.desktop";

    ASSERT_TRUE(
        CreateBrowserShortcut(m_layout, m_layout.browserExecutable(), file, "ua").succeeded());

    expectLauncherFor(file, "ua");
    EXPECT_EQ(findDesktopEntryValue(readFile(file), "Icon"),
              (m_layout.browserDir() / "product_logo_48.png").string());
}

TEST_F(BrowserShortcut, ReplacesAnOlderLauncherWhole)
{
    const fs::path file = m_tmp / "Quor.desktop";
    // The 10000 bytes of '#' must be fully replaced; an in-place overwrite would leave a tail that
    // fails the size and validation checks.
    writeFile(file, std::string(10000, '#'));

    ASSERT_TRUE(
        CreateBrowserShortcut(m_layout, m_layout.browserExecutable(), file, "ua").succeeded());

    expectLauncherFor(file, "ua");
    // A fresh launcher is far below 1000 bytes, so any trace of the old content shows here.
    EXPECT_LT(fs::file_size(file), 1000U);
}

TEST_F(BrowserShortcut, ReportsAFolderItCannotWriteTo)
{
    // The parent folder does not exist, and the shortcut must neither write the file nor create
    // the folder.
    const fs::path file = m_tmp / "missing folder" / "Quor.desktop";

    const auto outcome = CreateBrowserShortcut(m_layout, m_layout.browserExecutable(), file, "ua");

    EXPECT_EQ(outcome.status(), quor::core::Outcome::Status::Failed);
    EXPECT_NE(outcome.message().find(file.string()), std::string::npos) << outcome.message();
    EXPECT_FALSE(fs::exists(m_tmp / "missing folder"));
}

struct FileNameCase
{
    const char* name;
    const char* chosen;
    const char* expected;
};

class LauncherFileName : public ::testing::TestWithParam<FileNameCase>
{};

TEST_P(LauncherFileName, EndsInDotDesktop)
{
    // Per the table, ".desktop" is added unless the final name already ends in lower-case
    // ".desktop". Other extensions and other letter cases are kept and get ".desktop" appended.
    EXPECT_EQ(launcherFileName(GetParam().chosen), fs::path(GetParam().expected));
}

// "dotInFolder" shows that only the last path component is examined, and "relative" that relative
// paths stay relative.
INSTANTIATE_TEST_SUITE_P(
    Table,
    LauncherFileName,
    ::testing::Values(FileNameCase{"bare", "/home/u/Quor", "/home/u/Quor.desktop"},
                      FileNameCase{"already", "/home/u/Quor.desktop", "/home/u/Quor.desktop"},
                      FileNameCase{"spaces", "/a b/My Quor", "/a b/My Quor.desktop"},
                      FileNameCase{"otherExtension", "/a/Quor.lnk", "/a/Quor.lnk.desktop"},
                      FileNameCase{"otherCase", "/a/Quor.DESKTOP", "/a/Quor.DESKTOP.desktop"},
                      FileNameCase{"dotInFolder", "/a.desktop/Quor", "/a.desktop/Quor.desktop"},
                      FileNameCase{"relative", "Quor", "Quor.desktop"}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
