/*
 * Checks withFullStop against a table of messages, then checks runGuarded with scripted dialogs. A
 * throwing call must show its message as an error box captioned with the application title, with a
 * full stop added, and a later guarded call must still run.
 */
#include <stdexcept>

#include <gtest/gtest.h>

#include "ErrorReport.h"
#include "ScriptedDialogs.h"

namespace {

// message is the input and shown the expected output. name becomes the test's suffix.
struct StopCase
{
    const char* name;
    const char* message;
    const char* shown;
};

class FullStop : public ::testing::TestWithParam<StopCase>
{};

TEST_P(FullStop, AppendedUnlessTheTextEndsLow)
{
    EXPECT_EQ(quor::app::withFullStop(QString::fromUtf8(GetParam().message)),
              QString::fromUtf8(GetParam().shown));
}

// A stop is added after a plain letter, including a non-ASCII one. It is not added after a stop,
// an exclamation mark, a space or a closing parenthesis, and empty text stays empty.
INSTANTIATE_TEST_SUITE_P(
    Table,
    FullStop,
    ::testing::Values(
        StopCase{"plain", "Cannot write /x/privacy.ini", "Cannot write /x/privacy.ini."},
        StopCase{"has_stop", "Disk full.", "Disk full."},
        StopCase{"exclamation", "Failed!", "Failed!"},
        StopCase{"trailing_space", "Failed ", "Failed "},
        StopCase{"closing_paren_is_low", "Failed (code 5)", "Failed (code 5)"},
        StopCase{"non_ascii_end", "Fichier supprimé", "Fichier supprimé."},
        StopCase{"empty", "", ""}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(RunGuarded, ShowsTheErrorCaptionedWithTheTitleAndGoesOn)
{
    quor::test::ScriptedDialogs dialogs;
    bool after = false;
    quor::app::runGuarded(dialogs,
                          [] { throw std::runtime_error("Cannot read the process list"); });
    // A second guarded call after the failure proves that runGuarded returned normally.
    quor::app::runGuarded(dialogs, [&] { after = true; });
    EXPECT_TRUE(after);
    ASSERT_EQ(dialogs.shown.size(), 1U);
    EXPECT_EQ(dialogs.shown.front().kind, quor::test::ShownDialog::Kind::Error);
    EXPECT_EQ(dialogs.shown.front().caption, "Quor Backup and Config Tool");
    EXPECT_EQ(dialogs.shown.front().text, "Cannot read the process list.");
}

} // namespace
