/*
 * Implements the shared test helpers: a temporary folder that deletes itself, whole-file reads and
 * writes, a fork and exec child runner that captures stdout and stderr together, and a tree walk
 * with a readable diff. run7z and runCli put their program name in front of the arguments and hand
 * off to runProcess. snapshotTree keys each entry by its relative path with '/' and records type,
 * mode, size, mtime and a hash or link target. describeDifference compares two such maps.
 */
#include "TestSupport.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace quor::test {

TempDir::TempDir()
{
    // mkdtemp replaces the trailing XXXXXX in place, so it needs a writable buffer; on success
    // tmpl holds the created path.
    std::string tmpl = (fs::temp_directory_path() / "quor-test-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed: " + std::string(std::strerror(errno)));
    }
    m_path = tmpl;
}

TempDir::~TempDir()
{
    // Only error_code overloads are used so the destructor never throws; a failure just leaves the
    // folder behind.
    std::error_code ec;
    // Tests make files and folders read-only; give the owner write access back.
    for (auto it = fs::recursive_directory_iterator(m_path, ec);
         !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // Owner access is added to each folder before the iterator descends into it, so read-only
        // folders can be listed and emptied. File modes do not block unlinking. Links to folders
        // are skipped so their targets stay unchanged.
        if (it->is_directory(ec) && !it->is_symlink(ec)) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        }
    }
    // The iterator never yields the root itself.
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(m_path, ec);
}

void writeFile(const fs::path& p, std::string_view content)
{
    if (p.has_parent_path()) {
        fs::create_directories(p.parent_path());
    }
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // A failed open also leaves the stream failed, so this check covers both opening and writing.
    if (!out) {
        throw std::runtime_error("cannot write " + p.string());
    }
}

std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + p.string());
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

ProcessResult runProcess(const std::vector<std::string>& argv,
                         const fs::path& workDir,
                         std::string_view stdinText)
{
    std::array<int, 2> outPipe{};
    std::array<int, 2> inPipe{};
    if (pipe(outPipe.data()) != 0 || pipe(inPipe.data()) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    // The child wires the pipe ends onto its stdin, stdout and stderr, then closes the originals.
    // This leaves the parent's read end at EOF once the child's copies are gone.
    if (pid == 0) {
        dup2(inPipe[0], STDIN_FILENO);
        dup2(outPipe[1], STDOUT_FILENO);
        dup2(outPipe[1], STDERR_FILENO);
        close(inPipe[0]);
        close(inPipe[1]);
        close(outPipe[0]);
        close(outPipe[1]);
        // Exit code 127 on a failed chdir or exec is the shell's code for a command that cannot
        // run.
        if (!workDir.empty() && chdir(workDir.c_str()) != 0) {
            _exit(127);
        }
        std::vector<char*> args;
        args.reserve(argv.size() + 1);
        for (const auto& a : argv) {
            args.push_back(const_cast<char*>(a.c_str())); // NOLINT: execvp's signature
        }
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(inPipe[0]);
    close(outPipe[1]);
    // Closing the write end after the text gives the child EOF on stdin.
    if (!stdinText.empty()) {
        const auto ignored = write(inPipe[1], stdinText.data(), stdinText.size());
        (void)ignored;
    }
    close(inPipe[1]);
    ProcessResult result;
    std::array<char, 4096> buf{};
    // Reads until EOF, retrying reads interrupted by a signal.
    for (;;) {
        const ssize_t n = read(outPipe[0], buf.data(), buf.size());
        if (n <= 0) {
            if (n < 0 && errno == EINTR) {
                continue;
            }
            break;
        }
        result.output.append(buf.data(), static_cast<size_t>(n));
    }
    close(outPipe[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal reports -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

ProcessResult run7z(const std::vector<std::string>& args)
{
    std::vector<std::string> argv{"7z"};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProcess(argv);
}

ProcessResult runCli(const std::vector<std::string>& args)
{
    std::vector<std::string> argv{QUOR_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProcess(argv);
}

namespace {

// FNV-1a over the content: enough to tell trees apart in a test.
std::string hashFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    // 64-bit FNV-1a offset basis; the multiplier below is its prime.
    std::uint64_t h = 1469598103934665603ULL;
    std::array<char, 65536> buf{};
    // The last short read sets failbit, but gcount still counts its bytes, so the tail is hashed
    // before the loop ends.
    while (in) {
        in.read(buf.data(), buf.size());
        for (std::streamsize i = 0; i < in.gcount(); ++i) {
            h ^= static_cast<unsigned char>(buf[static_cast<size_t>(i)]);
            h *= 1099511628211ULL;
        }
    }
    return std::to_string(h);
}

} // namespace

TreeSnapshot snapshotTree(const fs::path& root, bool withTimes)
{
    TreeSnapshot snap;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        struct stat st{};
        // lstat describes a link itself rather than its target, matching the iterator, which does
        // not follow links.
        if (lstat(it->path().c_str(), &st) != 0) {
            throw std::runtime_error("lstat failed: " + it->path().string());
        }
        TreeEntry e;
        // Keeps permission, setuid, setgid and sticky bits, dropping the file type.
        e.mode = st.st_mode & 07777;
        if (withTimes) {
            e.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        }
        if (S_ISLNK(st.st_mode)) {
            e.type = 'l';
            e.mode = 0;
            e.mtimeNs = 0;
            e.digest = fs::read_symlink(it->path()).string();
        } else if (S_ISDIR(st.st_mode)) {
            // A folder's mtime is zeroed even when withTimes is set, and its size stays 0.
            e.type = 'd';
            e.mtimeNs = 0;
        } else {
            e.type = 'f';
            e.size = static_cast<std::uint64_t>(st.st_size);
            e.digest = hashFile(it->path());
        }
        // For example, root/a/b.txt is stored under "a/b.txt".
        snap[it->path().lexically_relative(root).generic_string()] = e;
    }
    return snap;
}

std::string describeDifference(const TreeSnapshot& expected, const TreeSnapshot& actual)
{
    std::ostringstream out;
    auto describe = [](const TreeEntry& e) {
        std::ostringstream s;
        s << e.type << " mode=" << std::oct << e.mode << std::dec << " size=" << e.size
          << " mtime=" << e.mtimeNs << " digest=" << e.digest;
        return s.str();
    };
    // The first pass reports entries missing from or changed in actual. The second pass reports
    // names only actual has.
    for (const auto& [name, e] : expected) {
        auto it = actual.find(name);
        if (it == actual.end()) {
            out << "missing: " << name << "\n";
        } else if (!(it->second == e)) {
            out << "differs: " << name << "\n  expected " << describe(e) << "\n  actual   "
                << describe(it->second) << "\n";
        }
    }
    for (const auto& [name, e] : actual) {
        if (!expected.contains(name)) {
            out << "unexpected: " << name << "\n";
        }
    }
    return out.str();
}

} // namespace quor::test
