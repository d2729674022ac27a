/*
 * Tests process lookup against fake /proc trees built in temporary folders, and against real child
 * processes. Each fake process is a numbered folder holding comm and cmdline files, and
 * IsProcessRunning and GetProcessList take that tree's root. The name table sets out how an
 * executable name is compared with comm and with argv[0]. NamedChild starts a renamed copy of
 * sleep, and it must be stopped (killed, then reaped) before the test expects the name to be gone.
 */
#include <array>
#include <csignal>
#include <filesystem>
#include <system_error>

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestSupport.h"
#include "quor/platform/Processes.h"

namespace fs = std::filesystem;
using quor::platform::GetProcessList;
using quor::platform::IsProcessRunning;
using quor::test::TempDir;
using quor::test::writeFile;

namespace {

// One process of a fake /proc tree: its comm and its NUL-separated cmdline.
struct FakeProcess
{
    std::string comm;
    std::string cmdline;
};

void addFakeProcess(const fs::path& procRoot, int pid, const FakeProcess& p)
{
    // comm gets the trailing newline that the kernel writes, so the reader has to strip it;
    // cmdline is written as given, NUL bytes included.
    writeFile(procRoot / std::to_string(pid) / "comm", p.comm + "\n");
    writeFile(procRoot / std::to_string(pid) / "cmdline", p.cmdline);
}

struct MatchCase
{
    const char* name;
    FakeProcess process;
    const char* exeName;
    bool wholeEntry;
    bool expected;
};

class ProcessNameMatching : public ::testing::TestWithParam<MatchCase>
{};

TEST_P(ProcessNameMatching, ComparesNamesAsTheWarningNeeds)
{
    const auto& row = GetParam();
    TempDir proc;
    // The explicit length 17 keeps the embedded NUL and "splash", where a plain C string would
    // stop at the NUL. Pid 1 gives every case a second process that matches none of the names.
    addFakeProcess(proc.path(), 1, {"init", std::string("/sbin/init\0splash", 17)});
    addFakeProcess(proc.path(), 4242, row.process);
    EXPECT_EQ(IsProcessRunning(row.exeName, row.wholeEntry, proc.path()), row.expected);
}

using namespace std::string_literals;

// A name matches the text after the last '/', '\\' or ':' in comm or argv[0], folding ASCII case
// only. For example, "/opt/quor/Quor/chrome" matches "chrome" even though comm is "sh". A letter
// in front, a digit after or a further extension rejects the match, and "é" against "É" stays
// unequal.
INSTANTIATE_TEST_SUITE_P(
    Table,
    ProcessNameMatching,
    ::testing::Values(
        MatchCase{"exact", {"chrome", "chrome\0"s}, "chrome", false, true},
        MatchCase{"capitals", {"CHROME", ""}, "chrome", false, true},
        MatchCase{"mixed_case", {"ChRoMe", ""}, "chrome", false, true},
        MatchCase{"argv0_full_path", {"sh", "/opt/quor/Quor/chrome\0--x"s}, "chrome", false, true},
        MatchCase{"argv0_other_folder", {"x", "/tmp/elsewhere/chrome\0"s}, "chrome", false, true},
        MatchCase{"backslash_path", {"C:\\Apps\\chrome.exe", ""}, "chrome.exe", false, true},
        MatchCase{"drive_colon", {"C:chrome.exe", ""}, "chrome.exe", false, true},
        MatchCase{"further_extension", {"chrome.exe.bak", ""}, "chrome.exe", false, false},
        MatchCase{"letter_in_front", {"xchrome", "/usr/bin/xchrome\0"s}, "chrome", false, false},
        MatchCase{"digit_behind", {"chrome2", "chrome2\0"s}, "chrome", false, false},
        MatchCase{"whole_entry_any_case", {"CHROME.EXE", ""}, "chrome.exe", true, true},
        MatchCase{
            "whole_entry_with_folder", {"C:\\Apps\\chrome.exe", ""}, "chrome.exe", true, false},
        MatchCase{"non_ascii_case_differs", {"chromé", ""}, "CHROMÉ", false, false},
        MatchCase{"non_ascii_equal", {"chromé", ""}, "CHROMé", false, true}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(GetProcessList, SkipsWhatIsNotAProcessAndProcessesThatVanished)
{
    TempDir proc;
    addFakeProcess(proc.path(), 10, {"bash", "-bash\0"s});
    fs::create_directories(proc / "11"); // ended between the listing and the read
    writeFile(proc / "self" / "comm", "nope\n");
    writeFile(proc / "meminfo", "MemTotal: 1 kB\n");

    // Only pid 10 gives entries, comm first and then argv[0]. The empty folder 11, the non-numeric
    // self and the plain file meminfo give nothing and raise no error.
    EXPECT_EQ(GetProcessList(proc.path()), (std::vector<std::string>{"bash", "-bash"}));
}

TEST(GetProcessList, EmptyTreeGivesEmptyListAndNoMatch)
{
    TempDir proc;
    EXPECT_TRUE(GetProcessList(proc.path()).empty());
    EXPECT_FALSE(IsProcessRunning("chrome", false, proc.path()));
}

TEST(GetProcessList, UnreadableRootIsAnError)
{
    TempDir tmp;
    // A missing root throws rather than returning an empty list, so an absent /proc is told apart
    // from a tree with no match.
    EXPECT_THROW((void)GetProcessList(tmp / "no-proc-here"), std::system_error);
    EXPECT_THROW((void)IsProcessRunning("chrome", false, tmp / "no-proc-here"), std::system_error);
}

// A real child under a name nobody else uses, so the test cannot meet a
// stranger's process of that name.
class NamedChild
{
public:
    NamedChild(const fs::path& folder, const std::string& name)
    {
        const fs::path exe = folder / name;
        // The copy runs sleep under the unique name, so that name is what the kernel reports for
        // the child.
        fs::copy_file("/bin/sleep", exe);
        std::string path = exe.string();
        std::string seconds = "30";
        std::array<char*, 3> argv{path.data(), seconds.data(), nullptr};
        // On failure the constructor throws, so the destructor never runs for a child that was not
        // started.
        if (posix_spawn(&m_pid, path.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
            throw std::runtime_error("cannot start " + path);
        }
    }

    ~NamedChild() { stop(); }

    NamedChild(const NamedChild&) = delete;
    NamedChild& operator=(const NamedChild&) = delete;
    NamedChild(NamedChild&&) = delete;
    NamedChild& operator=(NamedChild&&) = delete;

    pid_t pid() const { return m_pid; }

    void stop()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            // Reaping removes the zombie; until then its /proc entry would still be found. Setting
            // m_pid to 0 makes the destructor's second call do nothing.
            waitpid(m_pid, nullptr, 0);
            m_pid = 0;
        }
    }

private:
    pid_t m_pid = 0;
};

TEST(IsProcessRunning, SeesARealChildUntilItEnds)
{
    TempDir tmp;
    // Adding the test's own pid makes the name unique to this run.
    const std::string name = "qprobe" + std::to_string(getpid());
    NamedChild child(tmp.path(), name);
    EXPECT_TRUE(IsProcessRunning(name, false));
    EXPECT_TRUE(quor::platform::isProcessAlive(child.pid()));

    // The pid is saved because stop() sets it to 0.
    const pid_t gone = child.pid();
    child.stop();
    EXPECT_FALSE(IsProcessRunning(name, false));
    EXPECT_FALSE(quor::platform::isProcessAlive(gone));
}

TEST(IsProcessAlive, OwnProcessYesNoPidNo)
{
    EXPECT_TRUE(quor::platform::isProcessAlive(getpid()));
    // 0 and -1 are not the id of a single process, so both must report not alive.
    EXPECT_FALSE(quor::platform::isProcessAlive(0));
    EXPECT_FALSE(quor::platform::isProcessAlive(-1));
}

} // namespace
