#pragma once

// Profile-shaped trees and other fixtures of the backup and restore tests.

#include <cstddef>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace quor::test {

// What a round trip must keep: nested and empty folders, empty files, UTF-8
// names with spaces and non-Latin letters, hidden entries, read-only files and
// folders with their own modes, and exact modification times.
void makeRichProfile(const std::filesystem::path& root);

// The entries a running browser keeps in its profile.
void addBrowserLocks(const std::filesystem::path& root);

// Deterministic bytes that do not compress.
std::string incompressibleBytes(std::size_t size, unsigned seed = 1);

// The names directly in a folder, sorted.
std::vector<std::string> namesIn(const std::filesystem::path& folder);

// The id of a process that has ended, for leftovers of a killed run.
pid_t deadProcessId();

// A tmpfs of the given size mounted on a fresh folder, unmounted when the
// object goes. Only root can mount: check available() and skip otherwise.
class SmallFileSystem
{
public:
    SmallFileSystem(const std::filesystem::path& mountPoint, const std::string& size);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    SmallFileSystem(SmallFileSystem&&) = delete;
    SmallFileSystem& operator=(SmallFileSystem&&) = delete;

    bool available() const { return m_mounted; }

private:
    std::filesystem::path m_mountPoint;
    bool m_mounted = false;
};

} // namespace quor::test
