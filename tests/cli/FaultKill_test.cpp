#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ProfileFixture.h"
#include "TestSupport.h"
#include "quor/core/Restore.h"

namespace fs = std::filesystem;
using namespace quor::test;

namespace {

// quor-backup running in the background until the test kills it.
class RunningCli
{
public:
    explicit RunningCli(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv{QUOR_CLI_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        m_pid = ::fork();
        if (m_pid == 0) {
            const int devNull = ::open("/dev/null", O_WRONLY);
            ::dup2(devNull, STDOUT_FILENO);
            ::dup2(devNull, STDERR_FILENO);
            std::vector<char*> pointers;
            for (auto& a : argv) {
                pointers.push_back(a.data());
            }
            pointers.push_back(nullptr);
            ::execv(pointers[0], pointers.data());
            ::_exit(127);
        }
    }

    ~RunningCli()
    {
        if (m_pid > 0) {
            (void)killNow();
        }
    }

    RunningCli(const RunningCli&) = delete;
    RunningCli& operator=(const RunningCli&) = delete;
    RunningCli(RunningCli&&) = delete;
    RunningCli& operator=(RunningCli&&) = delete;

    // SIGKILL, then reaps it; true when the signal ended it, false when it
    // had finished by itself.
    bool killNow()
    {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        return WIFSIGNALED(status);
    }

private:
    pid_t m_pid = -1;
};

bool waitUntil(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A hidden working entry of a run (pending archive, staging folder) that
// already holds data.
bool workHasStarted(const fs::path& folder, const std::string& prefix)
{
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0) {
            continue;
        }
        if (entry.is_directory(ec)) {
            return !fs::is_empty(entry.path(), ec);
        }
        return entry.file_size(ec) > 0;
    }
    return false;
}

std::vector<std::string> hiddenNames(const fs::path& folder)
{
    auto names = namesIn(folder);
    std::erase_if(names, [](const std::string& n) { return n.front() != '.'; });
    return names;
}

struct KillCase
{
    const char* name;
    bool restore;
    const char* archive; // relative to the test folder
};

// The process is killed (power cut, OOM killer, kill -9) in the middle of
// its work: no handler runs. The user's data must be exactly as before, and
// the next start must clear what the run left.
class KilledRun : public ::testing::TestWithParam<KillCase>
{
protected:
    void SetUp() override
    {
        // Many small files make the restore long enough to be caught; one big
        // one does the same for the backup's compression.
        for (int folder = 0; folder < 40; ++folder) {
            for (int file = 0; file < 250; ++file) {
                writeFile(profile / "Default" / ("IndexedDB" + std::to_string(folder)) /
                              ("blob" + std::to_string(file)),
                          std::string(512, static_cast<char>('a' + folder % 26)));
            }
        }
        writeFile(profile / "Default" / "History", incompressibleBytes(24U << 20U));
        fs::create_directories(dir / "out");
        const auto made = runCli({"backup", profile.string(), archive().string(), "--level", "0"});
        ASSERT_EQ(made.exitCode, 0) << made.output;
        // What the user did since: a restore would take it away.
        writeFile(profile / "Default" / "Bookmarks", "added after the backup");
    }

    fs::path archive() const { return dir / GetParam().archive; }

    TempDir dir;
    fs::path profile = dir / "Profile";
};

TEST_P(KilledRun, LeavesTheDataIntactAndTheNextStartClearsTheRest)
{
    const std::string olderArchive = readFile(archive());
    const auto profileBefore = snapshotTree(profile);
    const fs::path workFolder =
        GetParam().restore ? profile.parent_path() : archive().parent_path();
    const std::string workPrefix =
        GetParam().restore ? ".Profile.restore-" : "." + archive().filename().string() + ".quor-";
    {
        RunningCli run(
            GetParam().restore
                ? std::vector<std::string>{"restore", archive().string(), profile.string()}
                : std::vector<std::string>{
                      "backup", profile.string(), archive().string(), "--level", "5"});
        ASSERT_TRUE(waitUntil([&] { return workHasStarted(workFolder, workPrefix); }))
            << "the run never started its work";
        ASSERT_TRUE(run.killNow()) << "the run ended before it could be killed";
    }
    EXPECT_EQ(hiddenNames(workFolder).size(), 1U)
        << "the killed run left its work behind, as it must";

    EXPECT_EQ(describeDifference(profileBefore, snapshotTree(profile)), "");
    EXPECT_TRUE(readFile(archive()) == olderArchive) << "the older archive changed";

    // The next start: the window and every command clear up first.
    (void)quor::core::cleanUpInterruptedRuns(profile);
    if (workFolder != profile.parent_path()) {
        const auto next = runCli({"backup", profile.string(), archive().string(), "--level", "0"});
        EXPECT_EQ(next.exitCode, 0) << next.output;
    }
    EXPECT_EQ(hiddenNames(workFolder), std::vector<std::string>{});
    EXPECT_EQ(hiddenNames(dir.path()), std::vector<std::string>{});
    EXPECT_EQ(describeDifference(profileBefore, snapshotTree(profile)), "");
}

INSTANTIATE_TEST_SUITE_P(Table,
                         KilledRun,
                         ::testing::Values(KillCase{"backup_beside_the_profile", false, "b.7z"},
                                           KillCase{"backup_elsewhere", false, "out/b.7z"},
                                           KillCase{"restore", true, "out/b.7z"}),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
