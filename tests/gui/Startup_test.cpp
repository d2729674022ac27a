/*
 * Starts the application with the archive library pointed at a path that does not exist. It
 * expects exit code 1, the install hint on the error stream, exactly one error dialog that names
 * the library, and no window.
 */
#include <cstdlib>
#include <sstream>

#include <QApplication>

#include <gtest/gtest.h>

#include "ScriptedDialogs.h"
#include "Startup.h"
#include "TestSupport.h"

namespace {

TEST(Startup, MissingEngineIsReportedWithTheCureAndNoWindow)
{
    // NOLINTNEXTLINE(concurrency-mt-unsafe): the tests run on one thread
    setenv("QUOR_SEVENZIP_LIBRARY", "/nonexistent/7z.so", 1);
    quor::test::TempDir portable;
    quor::test::ScriptedDialogs dialogs;
    std::ostringstream err;

    const int code =
        quor::app::runApplication(dialogs, quor::core::ProgramLayout(portable.path()), err);
    // Cleared right after the call, before any assertion can end the case, so later tests see the
    // normal library.
    unsetenv("QUOR_SEVENZIP_LIBRARY"); // NOLINT(concurrency-mt-unsafe)

    EXPECT_EQ(code, 1);
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
    EXPECT_NE(err.str().find("apt-get install p7zip-full"), std::string::npos) << err.str();
    ASSERT_EQ(dialogs.shown.size(), 1U);
    EXPECT_EQ(dialogs.shown.front().kind, quor::test::ShownDialog::Kind::Error);
    EXPECT_EQ(dialogs.shown.front().caption, "Quor Backup and Config Tool");
    EXPECT_TRUE(dialogs.shown.front().text.contains("7z.so"))
        << dialogs.shown.front().text.toStdString();
}

} // namespace
