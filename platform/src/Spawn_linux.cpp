#include <algorithm>
#include <array>
#include <cerrno>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "quor/platform/Spawn.h"

namespace quor::platform {

namespace {

// What the intermediate child and the program's process tell the caller
// through the pipe: the program's pid, then, only when exec failed, why.
struct StartReport
{
    pid_t pid = 0;
    int execError = 0;
    int failedStep = 0;
};

enum FailedStep : int
{
    kNone,
    kSession,
    kFork,
    kWorkDir,
    kStreams,
    kExec
};

[[noreturn]] void reportAndExit(int fd, const StartReport& report)
{
    const auto ignored = write(fd, &report, sizeof report);
    (void)ignored;
    _exit(127);
}

// Runs in the forked children: only async-signal-safe calls from here on.
[[noreturn]] void becomeProgram(int reportFd,
                                int devNull,
                                int openMax,
                                const char* program,
                                char* const* argv,
                                const char* workDir)
{
    if (setsid() < 0) {
        reportAndExit(reportFd, {0, errno, kSession});
    }
    const pid_t pid = fork();
    if (pid < 0) {
        reportAndExit(reportFd, {0, errno, kFork});
    }
    if (pid > 0) {
        // The intermediate child: hand over the pid and leave, so the program
        // is adopted by init and never becomes our zombie.
        const StartReport started{pid, 0, kNone};
        const auto ignored = write(reportFd, &started, sizeof started);
        (void)ignored;
        _exit(0);
    }
    if (workDir != nullptr && chdir(workDir) != 0) {
        reportAndExit(reportFd, {0, errno, kWorkDir});
    }
    if (dup2(devNull, STDIN_FILENO) < 0 || dup2(devNull, STDOUT_FILENO) < 0 ||
        dup2(devNull, STDERR_FILENO) < 0) {
        reportAndExit(reportFd, {0, errno, kStreams});
    }
    // Every other descriptor closes at exec, the report pipe included, so a
    // successful start shows as end of file.
    if (syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        for (int fd = 3; fd < openMax; ++fd) {
            fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    }
    execv(program, argv);
    reportAndExit(reportFd, {0, errno, kExec});
}

std::string describe(int step, const std::string& program, const std::string& workDir)
{
    switch (step) {
    case kWorkDir:
        return "Cannot start " + program + " in the folder " + workDir;
    case kExec:
        return "Cannot start " + program;
    default:
        return "Cannot create a process for " + program;
    }
}

// Reads everything the children reported until the pipe closes.
std::array<StartReport, 2> readReports(int fd)
{
    std::array<StartReport, 2> reports{};
    auto* bytes = reinterpret_cast<char*>(reports.data()); // NOLINT: raw read of plain structs
    size_t got = 0;
    while (got < sizeof reports) {
        const ssize_t n = read(fd, bytes + got, sizeof reports - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        got += static_cast<size_t>(n);
    }
    if (got < sizeof(StartReport)) {
        reports[0] = {0, EPIPE, kFork};
        reports[1] = {};
    }
    return reports;
}

} // namespace

pid_t spawnDetached(const std::filesystem::path& program,
                    const std::vector<std::string>& args,
                    const std::filesystem::path& workDir)
{
    const std::string programText = program.string();
    const std::string workDirText = workDir.string();
    std::vector<std::string> argvText{programText};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(argvText.size() + 1);
    for (auto& arg : argvText) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    const auto failure = [&](int error, int step) {
        return std::system_error(
            error, std::generic_category(), describe(step, programText, workDirText));
    };
    const long openMax = sysconf(_SC_OPEN_MAX);
    std::array<int, 2> pipeFds{};
    if (pipe2(pipeFds.data(), O_CLOEXEC) != 0) {
        throw failure(errno, kFork);
    }
    const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (devNull < 0) {
        const int error = errno;
        close(pipeFds[0]);
        close(pipeFds[1]);
        throw failure(error, kStreams);
    }
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        becomeProgram(pipeFds[1],
                      devNull,
                      static_cast<int>(openMax),
                      programText.c_str(),
                      argv.data(),
                      workDirText.empty() ? nullptr : workDirText.c_str());
    }
    const int forkError = errno;
    close(pipeFds[1]);
    close(devNull);
    if (child < 0) {
        close(pipeFds[0]);
        throw failure(forkError, kFork);
    }
    const auto reports = readReports(pipeFds[0]);
    close(pipeFds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // The intermediate child reports the pid; the program's process reports
    // only when it failed before or at exec. The two may arrive in any order.
    pid_t started = 0;
    for (const auto& report : reports) {
        if (report.failedStep != kNone) {
            throw failure(report.execError, report.failedStep);
        }
        started = std::max(started, report.pid);
    }
    return started;
}

} // namespace quor::platform
