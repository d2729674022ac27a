/*
 * Table-driven tests of importFromChrome, which brings History, Bookmarks and Favicons from
 * google-chrome/Default under the given config dir into the portable profile's Default. Each row
 * decides whether that Chrome folder exists, which of the three files it holds, and whether the
 * portable Default already has files. The test checks success, a message fragment, and the content
 * each of the three ends up with. It also checks that the journal and cache companions are gone
 * and that Preferences stays. On failure the portable tree must be exactly as before.
 */
#include <set>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "quor/core/Import.h"

namespace fs = std::filesystem;
using quor::core::importFromChrome;
using quor::test::describeDifference;
using quor::test::readFile;
using quor::test::snapshotTree;
using quor::test::TempDir;
using quor::test::writeFile;

namespace {

struct ChromeCase
{
    const char* name;
    bool chromeHasDefault;
    std::set<std::string> chromeFiles; // of History, Bookmarks, Favicons
    bool portableHasDefault;
    bool succeeds;
    const char* inMessage;
};

class ChromeImport : public ::testing::TestWithParam<ChromeCase>
{
protected:
    // The row is read in the constructor, so each instance builds its own two trees before the
    // test body runs.
    ChromeImport()
    {
        const auto& row = GetParam();
        if (row.chromeHasDefault) {
            fs::create_directories(chromeDefault());
            for (const auto& name : row.chromeFiles) {
                writeFile(chromeDefault() / name, "chrome " + name);
            }
        }
        if (row.portableHasDefault) {
            // Besides the three imported files, these include the companions that must be removed
            // and Preferences, which must stay.
            for (const char* name : {"History",
                                     "Bookmarks",
                                     "Favicons",
                                     "History Provider Cache",
                                     "History-journal",
                                     "Favicons-journal",
                                     "Preferences"}) {
                writeFile(portableDefault() / name, std::string("portable ") + name);
            }
        }
        // Profile exists even when a row has no portable Default.
        fs::create_directories(m_tmp / "Profile");
    }

    fs::path localAppData() const { return m_tmp / "config dir"; }

    fs::path chromeDefault() const { return localAppData() / "google-chrome" / "Default"; }

    fs::path portableDefault() const { return m_tmp / "Profile" / "Default"; }

    TempDir m_tmp;
};

TEST_P(ChromeImport, CopiesWhatChromeHasAndDropsTheStaleCompanions)
{
    const auto& row = GetParam();
    const auto before = snapshotTree(m_tmp / "Profile");

    const auto outcome = importFromChrome(m_tmp / "Profile", localAppData());

    EXPECT_EQ(outcome.succeeded(), row.succeeds) << outcome.message();
    EXPECT_NE(outcome.message().find(row.inMessage), std::string::npos) << outcome.message();
    // A failed import must change nothing, and the content checks below do not apply.
    if (!row.succeeds) {
        EXPECT_EQ(describeDifference(before, snapshotTree(m_tmp / "Profile")), "");
        return;
    }
    for (const char* name : {"History", "Bookmarks", "Favicons"}) {
        // Chrome's copy wins when it has the file, otherwise the portable one stays, otherwise the
        // file is absent. In faviconsMissing, for example, Favicons keeps "portable Favicons".
        const std::string expected = row.chromeFiles.contains(name) ? std::string("chrome ") + name
                                     : row.portableHasDefault ? std::string("portable ") + name
                                                              : std::string("(absent)");
        const auto file = portableDefault() / name;
        EXPECT_EQ(fs::exists(file) ? readFile(file) : "(absent)", expected) << name;
    }
    for (const char* name : {"History Provider Cache", "History-journal", "Favicons-journal"}) {
        EXPECT_FALSE(fs::exists(portableDefault() / name)) << name;
    }
    // Preferences is the only portable file besides the three that remains. With a portable
    // Default, the size check that follows therefore expects 4 entries.
    if (row.portableHasDefault) {
        EXPECT_EQ(readFile(portableDefault() / "Preferences"), "portable Preferences");
    }
    // Nothing but the imported files: no temporary copies left over.
    EXPECT_EQ(snapshotTree(portableDefault()).size(),
              row.portableHasDefault ? 4U : row.chromeFiles.size());
}

INSTANTIATE_TEST_SUITE_P(
    Table,
    ChromeImport,
    ::testing::Values(
        ChromeCase{
            "allThree", true, {"History", "Bookmarks", "Favicons"}, true, true, "Import complete!"},
        ChromeCase{"faviconsMissing",
                   true,
                   {"History", "Bookmarks"},
                   true,
                   true,
                   "not imported: Favicons"},
        ChromeCase{"noPortableDefault",
                   true,
                   {"History", "Bookmarks", "Favicons"},
                   false,
                   true,
                   "Import complete!"},
        ChromeCase{"noChromeDefault", false, {}, true, false, "google-chrome/Default"},
        ChromeCase{"noneOfTheThree", true, {}, true, false, "Nothing was imported"}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
