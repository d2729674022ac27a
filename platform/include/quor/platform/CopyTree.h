#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace quor::platform {

struct CopyTreeProgress
{
    std::filesystem::path currentFile; // relative to the source
    std::uint64_t bytesDone = 0;
    std::uint64_t bytesTotal = 0;
};

struct CopyTreeOptions
{
    // Entries left out, by their path relative to the source.
    std::function<bool(const std::filesystem::path& relative)> skip;
    // Called as the copy goes; returning false cancels it.
    std::function<bool(const CopyTreeProgress&)> progress;
};

struct CopyTreeResult
{
    enum class Status
    {
        Copied,
        Failed,
        Cancelled
    };

    Status status = Status::Copied;
    std::filesystem::path failedPath; // the entry that could not be copied
    std::string message;              // what failed and why, for the user

    bool copied() const { return status == Status::Copied; }
};

// Copies the tree at source into destination, which must not exist yet or be
// an empty folder (it takes source's mode and time):
// hidden and read-only files and empty folders included, symbolic links
// copied as links (never followed), modes and modification times kept.
// Sockets, FIFOs and devices are refused: the copy fails and names them.
// On failure or cancel, what was copied so far stays for the caller to remove.
CopyTreeResult copyTree(const std::filesystem::path& source,
                        const std::filesystem::path& destination,
                        const CopyTreeOptions& options = {});

// Replaces destination with a copy of the regular file source (content, mode,
// modification time) through a temporary name in destination's folder, so
// destination is at every moment either the old file or the complete copy.
CopyTreeResult replaceWithCopy(const std::filesystem::path& source,
                               const std::filesystem::path& destination);

} // namespace quor::platform
