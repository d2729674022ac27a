/*
 * Builds the on-disk material that the profile tests share: a rich profile with random and
 * repetitive content, non-ASCII names, empty folders, restricted permissions and set times, plus
 * browser lock links, an ended pid and sorted listings. SmallFileSystem mounts a tmpfs of the
 * given size when running as root and unmounts it when destroyed; otherwise the folder stays an
 * ordinary one.
 */
#include "ProfileFixture.h"

#include "TestSupport.h"

#include <algorithm>
#include <array>
#include <fcntl.h>
#include <random>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace quor::test {

namespace {

void setTime(const fs::path& p, std::int64_t seconds, long nanoseconds)
{
    // Access and modification times get the same value; AT_SYMLINK_NOFOLLOW sets a link's own time
    // rather than its target's.
    const std::array<timespec, 2> times{timespec{seconds, nanoseconds}, timespec{seconds, nanoseconds}};
    ::utimensat(AT_FDCWD, p.c_str(), times.data(), AT_SYMLINK_NOFOLLOW);
}

} // namespace

void makeRichProfile(const fs::path& root)
{
    writeFile(root / "Default" / "History", incompressibleBytes(70000, 2));
    writeFile(root / "Default" / "Bookmarks", std::string(5000, 'b'));
    writeFile(root / "Default" / "Cache" / "data_1", incompressibleBytes(3000, 3));
    writeFile(root / "Default" / "empty file", "");
    writeFile(root / "Default" / "Local Storage" / "leveldb" / "000003.log", "log");
    writeFile(root / "Default" / "Über Größe ñ.txt", "umlaut");
    writeFile(root / "Default" / "日本語 ファイル.json", "{}");
    writeFile(root / "Default" / "Ελληνικά", "greek");
    writeFile(root / "a" / "b" / "c" / "d" / "deep.txt", "deep");
    writeFile(root / ".hidden" / ".config", "hidden");
    writeFile(root / "Local State", "{\"profile\":{}}");
    fs::create_directories(root / "Default" / "Empty Folder");
    fs::create_directories(root / "Extensions" / "empty" / "nested");

    writeFile(root / "Default" / "read-only", "ro");
    // These modes differ from the defaults, so a round trip that loses them shows up.
    fs::permissions(root / "Default" / "read-only", fs::perms::owner_read | fs::perms::group_read);
    writeFile(root / "private" / "Login Data", "secret");
    fs::permissions(root / "private" / "Login Data", fs::perms::owner_read | fs::perms::owner_write);
    fs::permissions(root / "private", fs::perms::owner_all);
    writeFile(root / "launch.sh", "#!/bin/sh\n");
    fs::permissions(root / "launch.sh", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);

    // Whole seconds apart, some with a fraction: the archive keeps 100 ns steps.
    std::int64_t t = 1600000000;
    // This runs after every file exists, so each regular file gets a time 7 s after the previous
    // one, plus half a second; which file gets which time follows the iteration order.
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            setTime(entry.path(), t += 7, 500000000);
        }
    }
}

void addBrowserLocks(const fs::path& root)
{
    fs::create_directories(root);
    // The targets need not exist. SingletonLock uses the host-pid form that readProfileLock
    // parses.
    fs::create_symlink("myhost-12345", root / "SingletonLock");
    fs::create_symlink("/tmp/.org.chromium.Chromium.x/SingletonSocket", root / "SingletonSocket");
    fs::create_symlink("1234567890", root / "SingletonCookie");
    writeFile(root / "Default" / "lockfile", "");
}

std::string incompressibleBytes(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    // The fixed seed gives the same bytes on every run, and keeping the low byte of each draw
    // covers all byte values.
    std::generate(bytes.begin(), bytes.end(), [&random] { return static_cast<char>(random() & 0xFFU); });
    return bytes;
}

std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // Sorted, because directory order is unspecified.
    std::sort(names.begin(), names.end());
    return names;
}

pid_t deadProcessId()
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return pid;
}

SmallFileSystem::SmallFileSystem(const fs::path& mountPoint, const std::string& size)
    : m_mountPoint(mountPoint)
{
    fs::create_directories(m_mountPoint);
    const std::string options = "size=" + size;
    // Only root may mount. Any failure leaves m_mounted false and the plain folder usable.
    m_mounted = ::geteuid() == 0 && ::mount("tmpfs", m_mountPoint.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

SmallFileSystem::~SmallFileSystem()
{
    // Only a mount made by this object is undone; MNT_DETACH lets the unmount go ahead even while
    // files on it are still open.
    if (m_mounted) {
        ::umount2(m_mountPoint.c_str(), MNT_DETACH);
    }
}

} // namespace quor::test
