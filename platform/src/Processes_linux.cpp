/*
 * Lists running processes by scanning the numeric entries of a /proc-style root. For each it reads
 * comm and the base name of argv[0] from cmdline. IsProcessRunning rescans on every call and
 * matches names ignoring ASCII case. isProcessAlive probes a pid with signal 0, and hostName wraps
 * gethostname.
 */
#include <array>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <iterator>
#include <system_error>

#include <unistd.h>

#include "quor/platform/Processes.h"

namespace fs = std::filesystem;

namespace quor::platform {

namespace {

bool isPidName(const std::string& name)
{
    return !name.empty() && name.find_first_not_of("0123456789") == std::string::npos;
}

// The whole file, or nothing when it is gone or unreadable (the process ended).
std::string readSmallFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    // A missing or unreadable file leaves the stream failed, so both iterators are at the end and
    // the result is empty.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string commandName(const fs::path& pidDir)
{
    std::string comm = readSmallFile(pidDir / "comm");
    // comm ends in a newline, removed so the name can be compared with argv[0].
    if (!comm.empty() && comm.back() == '\n') {
        comm.pop_back();
    }
    return comm;
}

std::string argv0BaseName(const fs::path& pidDir)
{
    const std::string cmdline = readSmallFile(pidDir / "cmdline");
    // cmdline holds NUL-separated arguments, so "/usr/bin/foo\0--x\0" gives argv0 "/usr/bin/foo"
    // and the result "foo".
    const std::string argv0 = cmdline.substr(0, cmdline.find('\0'));
    const auto slash = argv0.find_last_of('/');
    return slash == std::string::npos ? argv0 : argv0.substr(slash + 1);
}

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i])) {
            return false;
        }
    }
    return true;
}

std::string_view fileNamePart(std::string_view entry)
{
    // All three separators count, so "C:\\x\\foo.exe" gives "foo.exe" and "a:b" gives "b".
    const auto sep = entry.find_last_of("/\\:");
    return sep == std::string_view::npos ? entry : entry.substr(sep + 1);
}

} // namespace

std::vector<std::string> GetProcessList(const fs::path& procRoot)
{
    std::error_code ec;
    fs::directory_iterator it(procRoot, ec);
    if (ec) {
        throw std::system_error(ec, "Cannot read the process list from " + procRoot.string());
    }
    std::vector<std::string> names;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        // An error while advancing ends the scan with the names found so far instead of throwing.
        if (ec) {
            break;
        }
        const std::string pid = it->path().filename().string();
        if (!isPidName(pid)) {
            continue;
        }
        // A process that ends mid-scan leaves empty reads; it is simply skipped.
        const std::string comm = commandName(it->path());
        if (!comm.empty()) {
            names.push_back(comm);
        }
        const std::string argv0 = argv0BaseName(it->path());
        // argv[0] is added only when it differs from comm, so one process does not give the same
        // name twice.
        if (!argv0.empty() && argv0 != comm) {
            names.push_back(argv0);
        }
    }
    return names;
}

bool IsProcessRunning(std::string_view exeName, bool wholeEntry, const fs::path& procRoot)
{
    for (const auto& entry : GetProcessList(procRoot)) {
        const std::string_view candidate =
            wholeEntry ? std::string_view(entry) : fileNamePart(entry);
        if (equalsIgnoringAsciiCase(candidate, exeName)) {
            return true;
        }
    }
    return false;
}

bool isProcessAlive(pid_t pid)
{
    // kill with 0 or a negative pid addresses process groups, not one process, so these pids count
    // as not alive.
    if (pid <= 0) {
        return false;
    }
    // EPERM: the process exists but belongs to someone else.
    return kill(pid, 0) == 0 || errno == EPERM;
}

std::string hostName()
{
    std::array<char, 256> buf{};
    // The buffer starts zeroed and one byte is held back, so the name stays terminated even when
    // truncated.
    if (gethostname(buf.data(), buf.size() - 1) != 0) {
        return {};
    }
    return buf.data();
}

} // namespace quor::platform
