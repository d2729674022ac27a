/*
 * Tests setPrivacySwitch and privacySwitchOn on a privacy.ini inside the browser's Quor folder.
 * Switching on replaces any earlier file with the same three bytes, whatever it held. Switching
 * off deletes the file and stays silent when it is already gone. privacySwitchOn follows symlinks,
 * so a dangling link reads as off. Switching on with the folder missing throws a runtime_error
 * naming the file and creates nothing.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "quor/core/Privacy.h"

namespace fs = std::filesystem;
using quor::core::privacySwitchOn;
using quor::core::setPrivacySwitch;
using quor::test::readFile;
using quor::test::TempDir;
using quor::test::writeFile;

namespace {

struct EarlierContent
{
    const char* name;
    std::string content; // empty name below: no file before
    // False only for the no_file row, whose content is ignored; true writes the content first,
    // even when it is empty.
    bool present;
};

class PrivacySwitchOn : public ::testing::TestWithParam<EarlierContent>
{};

TEST_P(PrivacySwitchOn, WritesExactlyTheThreeBytes)
{
    TempDir tmp;
    const fs::path file = tmp / "Quor" / "privacy.ini";
    fs::create_directories(file.parent_path());
    if (GetParam().present) {
        writeFile(file, GetParam().content);
    }
    setPrivacySwitch(file, true);
    // An exact comparison, so a byte-order mark, a Unix line end or longer earlier text must all
    // be gone.
    EXPECT_EQ(readFile(file), std::string("\x31\x0D\x0A"));
    EXPECT_TRUE(privacySwitchOn(file));
}

INSTANTIATE_TEST_SUITE_P(
    Table,
    PrivacySwitchOn,
    ::testing::Values(EarlierContent{"no_file", "", false},
                      EarlierContent{"empty_file", "", true},
                      EarlierContent{"longer_text", "0\r\nsomething else entirely\r\n", true},
                      EarlierContent{"bom_and_one",
                                     "\xEF\xBB\xBF"
                                     "1\r\n",
                                     true},
                      EarlierContent{"unix_line_end", "1\n", true}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(PrivacySwitch, OffDeletesAndMissingFileIsSilent)
{
    TempDir tmp;
    const fs::path file = tmp / "Quor" / "privacy.ini";
    writeFile(file, "1\r\n");
    setPrivacySwitch(file, false);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(privacySwitchOn(file));
    // A second switch-off with no file present must not throw.
    EXPECT_NO_THROW(setPrivacySwitch(file, false));
}

TEST(PrivacySwitch, PresenceFollowsLinks)
{
    TempDir tmp;
    writeFile(tmp / "real.ini", "1\r\n");
    fs::create_directories(tmp / "Quor");
    fs::create_symlink(tmp / "real.ini", tmp / "Quor" / "privacy.ini");
    EXPECT_TRUE(privacySwitchOn(tmp / "Quor" / "privacy.ini"));
    fs::create_symlink(tmp / "gone.ini", tmp / "Quor" / "dangling.ini");
    // The link exists but its target does not, and this reads as off.
    EXPECT_FALSE(privacySwitchOn(tmp / "Quor" / "dangling.ini"));
}

TEST(PrivacySwitch, MissingBrowserFolderNamesTheFileAndCreatesNothing)
{
    TempDir tmp;
    const fs::path file = tmp / "Quor" / "privacy.ini";
    try {
        setPrivacySwitch(file, true);
        // Reached only if no exception was thrown, which fails the test.
        FAIL() << "no error for a missing browser folder";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
    }
    // Failure must not leave behind a newly created Quor folder.
    EXPECT_FALSE(fs::exists(tmp / "Quor"));
}

} // namespace
