#pragma once

// Shared helpers of the test programs: temporary folders, files, child
// processes (the 7z command line as a peer, our own quor-backup), and a
// checksum walk that compares whole trees.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quor::test {

// A fresh folder below the system's temporary folder, removed (made writable
// first) when the object goes.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    TempDir(TempDir&&) = delete;
    TempDir& operator=(TempDir&&) = delete;

    const std::filesystem::path& path() const { return m_path; }

    std::filesystem::path operator/(const std::filesystem::path& p) const { return m_path / p; }

private:
    std::filesystem::path m_path;
};

void writeFile(const std::filesystem::path& p, std::string_view content);
std::string readFile(const std::filesystem::path& p);

struct ProcessResult
{
    int exitCode = -1; // -1 when killed by a signal
    std::string output; // stdout and stderr together
};

// Runs a program with arguments (no shell), waits, and captures its output.
ProcessResult runProcess(const std::vector<std::string>& argv,
                         const std::filesystem::path& workDir = {},
                         std::string_view stdinText = {});

// The 7z command line of the packaged engine, run with the given arguments.
ProcessResult run7z(const std::vector<std::string>& args);

// Our command line, quor-backup, from the build tree.
ProcessResult runCli(const std::vector<std::string>& args);

// One entry of a tree walk: type, mode bits, size, mtime (ns) and content hash
// or link target. Paths are relative, with '/'.
struct TreeEntry
{
    char type = '?'; // 'd' folder, 'f' file, 'l' link
    unsigned mode = 0;
    std::uint64_t size = 0;
    std::int64_t mtimeNs = 0;
    std::string digest; // content hash of a file, target of a link

    bool operator==(const TreeEntry&) const = default;
};

using TreeSnapshot = std::map<std::string, TreeEntry>;

// Walks a tree without following links. withTimes false leaves mtimes out
// (folders' times change when their content is written).
TreeSnapshot snapshotTree(const std::filesystem::path& root, bool withTimes = true);

// A readable difference of two snapshots, empty when they are equal.
std::string describeDifference(const TreeSnapshot& expected, const TreeSnapshot& actual);

} // namespace quor::test
