/*
 * Prepares a TSevenZip for a terminal run. The constructor checks the engine, creates the
 * component, installs a SIGINT handler that only sets a flag, and wires the callbacks so that each
 * progress report updates the terminal and turns a pending interrupt into Cancel. The destructor
 * restores the previous SIGINT action.
 */
#include "ArchiveSession.h"

#include "CommandLine.h"
#include "quor/archive/WideString.h"

#include <iostream>
#include <utility>

namespace quor::cli {

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

void onInterrupt(int /*signal*/)
{
    g_interrupted = 1;
}

} // namespace

ArchiveSession::ArchiveSession(std::vector<std::string> phases)
    : m_progress(std::move(phases))
{
    archive::CheckEngine();
    m_zip = std::make_unique<archive::TSevenZip>();

    // The flag is reset so that an interrupt left from an earlier session doesn't cancel this one
    // at its first report.
    g_interrupted = 0;
    struct sigaction action{};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    ::sigaction(SIGINT, &action, &m_previousSigint);

    // The component sees a cancel at its next progress report.
    auto cancelWhenInterrupted = [](archive::TSevenZip& zip) {
        if (g_interrupted != 0) {
            zip.Cancel();
        }
    };
    m_zip->OnPreProgress = [this, cancelWhenInterrupted](archive::TSevenZip& zip, std::int64_t total) {
        m_progress.start(total);
        cancelWhenInterrupted(zip);
    };
    m_zip->OnProgress = [this, cancelWhenInterrupted](
                            archive::TSevenZip& zip, const std::wstring&, std::int64_t done, std::int64_t) {
        m_progress.update(done);
        cancelWhenInterrupted(zip);
    };
    // The progress line is closed first so that the error starts on its own line. Cancelling here
    // means the run fails instead of asking for the volume.
    m_zip->OnOpenVolume = [this](std::wstring& name, bool, bool& cancel) {
        m_progress.finish();
        printError("The volume " + archive::toBytes(name) + " is missing.");
        cancel = true;
    };
    m_zip->OnBrowseForFile = [](const std::wstring&, std::wstring&) { return false; };
}

ArchiveSession::~ArchiveSession()
{
    ::sigaction(SIGINT, &m_previousSigint, nullptr);
}

int ArchiveSession::finish(const core::Outcome& outcome)
{
    m_progress.finish();
    if (outcome.succeeded()) {
        if (!outcome.message().empty()) {
            std::cout << outcome.message() << "\n";
        }
        return kExitSuccess;
    }
    printError(outcome.message());
    return outcome.cancelled() ? kExitCancelled : kExitFailure;
}

} // namespace quor::cli
