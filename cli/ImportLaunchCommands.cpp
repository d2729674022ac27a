/*
 * Implements import and launch. import checks the source name, finds the browsers' config folder
 * and warns when the source browser runs. It then copies Chrome's few files directly, or
 * Chromium's whole user data with a progress line and Ctrl-C cancellation. launch takes the
 * program folder from the operand or the running executable and starts the browser; both commands
 * map the outcome through report.
 */
#include <csignal>
#include <iostream>

#include "CommandLine.h"
#include "Commands.h"
#include "TerminalProgress.h"
#include "quor/core/Import.h"
#include "quor/core/Launch.h"
#include "quor/platform/SpecialFolders.h"

namespace fs = std::filesystem;

namespace quor::cli {

namespace {

const CommandSyntax kImportSyntax{
    "import",
    {"SOURCE", "PROFILE_DIR"},
    {},
    "Usage: quor-backup import chrome|chromium PROFILE_DIR\n"
    "\n"
    "chrome    copies History, Bookmarks and Favicons of Google Chrome's Default\n"
    "          profile ($XDG_CONFIG_HOME/google-chrome, else ~/.config) into\n"
    "          PROFILE_DIR/Default, each file replaced whole.\n"
    "chromium  replaces PROFILE_DIR with a copy of Chromium's whole user data\n"
    "          ($XDG_CONFIG_HOME/chromium). The copy is made beside the profile and\n"
    "          swapped in only when complete; a failed or cancelled (Ctrl-C) import\n"
    "          leaves the profile as it was.\n"
    "\n"
    "Close the source browser first: its files may change while they are copied.\n"};

constexpr const char* kLaunchUsage =
    "Usage: quor-backup launch [PROGRAM_DIR]\n"
    "\n"
    "Starts PROGRAM_DIR/Quor/chrome with the portable profile PROGRAM_DIR/Profile\n"
    "and the tool's fixed user agent, and returns at once. PROGRAM_DIR defaults to\n"
    "the folder of quor-backup.\n";

const CommandSyntax kLaunchSyntax{"launch", {}, {}, kLaunchUsage};
const CommandSyntax kLaunchInFolderSyntax{"launch", {"PROGRAM_DIR"}, {}, kLaunchUsage};

volatile std::sig_atomic_t g_interrupted = 0;

// Ctrl-C cancels the copy at its next progress report, so the staging folder
// is removed and the profile stays; a second Ctrl-C ends the process.
class InterruptCancelsCopy
{
public:
    InterruptCancelsCopy()
    {
        // The flag is cleared so that an interrupt from an earlier copy in this process doesn't
        // stop this one at its first report.
        g_interrupted = 0;

        struct sigaction action
        {};

        // A captureless lambda converts to the plain function pointer that sa_handler needs.
        action.sa_handler = [](int) { g_interrupted = 1; };
        sigemptyset(&action.sa_mask);
        // After the first signal the default action returns, which is what lets a second Ctrl-C
        // end the process.
        action.sa_flags = SA_RESETHAND;
        ::sigaction(SIGINT, &action, &m_previous);
    }

    // The previous action is restored so that a later Ctrl-C no longer just sets a flag nobody
    // reads.
    ~InterruptCancelsCopy() { ::sigaction(SIGINT, &m_previous, nullptr); }

    InterruptCancelsCopy(const InterruptCancelsCopy&) = delete;
    InterruptCancelsCopy& operator=(const InterruptCancelsCopy&) = delete;
    InterruptCancelsCopy(InterruptCancelsCopy&&) = delete;
    InterruptCancelsCopy& operator=(InterruptCancelsCopy&&) = delete;

    bool interrupted() const { return g_interrupted != 0; }

private:
    struct sigaction m_previous
    {};
};

// This gives the same mapping as ArchiveSession::finish, but with no progress line to close.
// Cancelled gives 130, other failures give 1, and a non-empty success message goes to stdout.
int report(const core::Outcome& outcome)
{
    if (!outcome.succeeded()) {
        printError(outcome.message());
        return outcome.cancelled() ? kExitCancelled : kExitFailure;
    }
    if (!outcome.message().empty()) {
        std::cout << outcome.message() << "\n";
    }
    return kExitSuccess;
}

core::Outcome importFromChromiumWithProgress(const fs::path& profileDir,
                                             const fs::path& localAppData)
{
    InterruptCancelsCopy interrupt;
    TerminalProgress progress({"Importing"});
    bool started = false;
    // The first report carries the total, so the progress line starts there. The callback returns
    // false once Ctrl-C has set the flag, which stops the copy.
    auto outcome =
        core::importFromChromium(profileDir, localAppData, [&](const core::CopyProgress& p) {
            if (!started) {
                progress.start(static_cast<std::int64_t>(p.bytesTotal));
                started = true;
            }
            progress.update(static_cast<std::int64_t>(p.bytesDone));
            return !interrupt.interrupted();
        });
    // The line is closed on every outcome before report prints anything.
    progress.finish();
    return outcome;
}

int importCommand(const ParsedArgs& parsed)
{
    const std::string& source = parsed.operands[0];
    if (source != "chrome" && source != "chromium") {
        // This is thrown inside runCommand, so it prints with the usage and exits 2.
        throw UsageError("the source is chrome or chromium, not \"" + source + "\"");
    }
    const fs::path localAppData =
        platform::GetSpecialFolderPath(platform::SpecialFolder::LocalAppData);
    // An empty path means no base folder could be found. This is exit 1, not a usage error.
    if (localAppData.empty()) {
        printError("Cannot find the installed browsers' folder: set HOME or XDG_CONFIG_HOME.");
        return kExitFailure;
    }
    const bool chrome = source == "chrome";
    const fs::path userData =
        chrome ? core::chromeUserDataDir(localAppData) : core::chromiumUserDataDir(localAppData);
    // This is only a warning; the import goes ahead.
    if (core::isSourceBrowserRunning(userData)) {
        printWarning(std::string(chrome ? "Google Chrome" : "Chromium") +
                     " is running: its files may change while they are copied. Close it for a "
                     "consistent import.");
    }
    const fs::path profileDir = fs::absolute(parsed.operands[1]);
    return report(chrome ? core::importFromChrome(profileDir, localAppData)
                         : importFromChromiumWithProgress(profileDir, localAppData));
}

int launchCommand(const ParsedArgs& parsed)
{
    const core::ProgramLayout layout = parsed.operands.empty()
                                           ? core::ProgramLayout::fromRunningExecutable()
                                           : core::ProgramLayout(fs::absolute(parsed.operands[0]));
    return report(core::launchBrowser(layout));
}

} // namespace

int runImportCommand(const Args& args)
{
    return runCommand(kImportSyntax, args, importCommand);
}

int runLaunchCommand(const Args& args)
{
    // An empty argument list picks the syntax with no operands; anything else picks the one with
    // PROGRAM_DIR. This way the operand-count check fits both forms, and both share one usage
    // text.
    return runCommand(args.empty() ? kLaunchSyntax : kLaunchInFolderSyntax, args, launchCommand);
}

} // namespace quor::cli
