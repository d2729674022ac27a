/*
 * Implements the launcher script and the process control behind HeadlessBrowser. The constructor
 * writes a shell script at the layout's browser executable. The script records its own pid in
 * browser.pid, points HOME and TMPDIR under the program folder, and execs chromium, so the
 * recorded pid becomes the browser's. waitUntilStarted polls for that file and reads the pid and
 * its session from /proc. stop sends SIGTERM, waits up to the grace period, then SIGKILLs every
 * running process of that session. With no pid, stop does nothing.
 */
#include "HeadlessBrowser.h"

#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <unistd.h>

#include "TestSupport.h"

namespace fs = std::filesystem;

namespace quor::test {

namespace {

// isInstalled checks only this fixed path.
constexpr const char* kBrowser = "/usr/bin/chromium";

// No window, no sandbox (tests may run as root), and no traffic beyond the test's page.
constexpr const char* kQuietHeadless =
    "--headless --no-sandbox --disable-gpu --no-first-run --disable-background-networking "
    "--disable-component-update --disable-sync --disable-quic --password-store=basic";

struct ProcessState
{
    // '?' marks a stat line that could not be read or parsed; session 0 then matches no browser
    // session.
    char state = '?';
    pid_t session = 0;
};

// State and session from /proc/PID/stat; the name in brackets may hold spaces.
ProcessState readState(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    // The last ')' is used because the name itself may contain ')' or spaces; state, parent, group
    // and session follow it in that order.
    const auto afterName = stat.rfind(')');
    if (afterName == std::string::npos) {
        return {};
    }
    std::istringstream fields(stat.substr(afterName + 1));
    ProcessState result;
    pid_t parent = 0;
    pid_t group = 0;
    fields >> result.state >> parent >> group >> result.session;
    return result;
}

bool isRunning(pid_t pid)
{
    const char state = readState(pid).state;
    // Z is a zombie and X a dead task; both count as ended, as does an unreadable entry.
    return state != '?' && state != 'Z' && state != 'X';
}

std::vector<pid_t> sessionMembers(pid_t session)
{
    std::vector<pid_t> members;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        // Non-numeric /proc entries such as self are not processes.
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const auto pid = static_cast<pid_t>(std::stol(name));
        if (readState(pid).session == session && isRunning(pid)) {
            members.push_back(pid);
        }
    }
    return members;
}

template <typename Done> bool waitFor(std::chrono::milliseconds timeout, Done done)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // done is checked before the deadline, so a zero timeout still checks once, as the
    // destructor's zero grace relies on.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

} // namespace

HeadlessBrowser::HeadlessBrowser(const core::ProgramLayout& layout, const std::string& url)
    : m_pidFile(layout.programDir() / "browser.pid")
{
    // Its home and temporary folders (the singleton socket's) go with the test's folder.
    const fs::path home = layout.programDir() / "home";
    fs::create_directories(home / "tmp");
    const std::string pidFile = m_pidFile.string();
    std::string script = "#!/bin/sh\n";
    // Writing to .tmp and then renaming means waitUntilStarted, which reacts to the file existing,
    // never reads a partial pid.
    script += "echo $$ > '" + pidFile + ".tmp' && mv '" + pidFile + ".tmp' '" + pidFile + "'\n";
    script += "HOME='" + home.string() + "' TMPDIR='" + (home / "tmp").string() + "' \\\n";
    // exec keeps the shell's pid for the browser, so the recorded $$ is the browser; the tool's
    // arguments go before url.
    script += std::string("exec ") + kBrowser + " " + kQuietHeadless + " \"$@\" '" + url +
              "' >/dev/null 2>&1\n";
    writeFile(layout.browserExecutable(), script);
    fs::permissions(layout.browserExecutable(), fs::perms::owner_all);
}

HeadlessBrowser::~HeadlessBrowser()
{
    stop(std::chrono::seconds(0));
}

bool HeadlessBrowser::isInstalled()
{
    return fs::exists(kBrowser);
}

pid_t HeadlessBrowser::waitUntilStarted(std::chrono::seconds timeout)
{
    if (!waitFor(timeout, [&] { return fs::exists(m_pidFile); })) {
        return 0;
    }
    m_pid = static_cast<pid_t>(std::stol(readFile(m_pidFile)));
    // Read right away: a browser already gone gives session 0, which skips the session kill in
    // stop.
    m_session = readState(m_pid).session;
    // Removing it lets a later launch be detected by a fresh file.
    fs::remove(m_pidFile);
    return m_pid;
}

bool HeadlessBrowser::stop(std::chrono::seconds grace)
{
    if (m_pid == 0) {
        return false;
    }
    kill(m_pid, SIGTERM);
    // The result is only what stop returns; the session is cleaned up either way.
    const bool ended = waitFor(grace, [&] { return !isRunning(m_pid); });
    // Never our own session: that would take the test down with the browser.
    if (m_session > 0 && m_session != getsid(0)) {
        for (const pid_t pid : sessionMembers(m_session)) {
            kill(pid, SIGKILL);
        }
        // Waits until the killed processes are reaped or gone from /proc.
        waitFor(std::chrono::seconds(5), [&] { return sessionMembers(m_session).empty(); });
    }
    m_pid = 0;
    m_session = 0;
    return ended;
}

} // namespace quor::test
