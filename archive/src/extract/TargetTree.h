#pragma once

// Creates folders, files and links below the extraction folder without ever
// following a symbolic link that is already in the tree: every step is taken
// from an open folder descriptor with O_NOFOLLOW, so a link planted by an
// archive (this one or an earlier one) cannot redirect a write elsewhere.

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "streams/FileHandle.h"

namespace quor::archive::extract {

using ByteComponents = std::vector<std::string>;

// The outcome of one step: a descriptor, or the reason there is none.
struct Placed
{
    FileHandle fd;
    int error = 0;       // errno of the failed call
    bool unsafe = false; // refused: a link stood in the way

    bool ok() const { return fd.valid(); }
};

class TargetTree
{
public:
    // Creates the extraction folder when missing. The folder itself may be
    // reached through links: the caller chose it.
    explicit TargetTree(std::filesystem::path base);

    const std::filesystem::path& base() const { return m_base; }

    // Opens the folder at components below the base, creating missing
    // folders one at a time; an existing link among them is refused.
    Placed openFolder(const ByteComponents& components, bool create);

    // Creates a new file in folder, writable by its owner only until it is
    // finished. With replace, an existing file or link of that name is
    // removed first (never written through); a folder is never replaced.
    static Placed
    createFile(const FileHandle& folder, const std::string& name, bool replace, mode_t mode);

    // Creates a symbolic link; replace as for createFile. Returns 0 or errno.
    static int createLink(const FileHandle& folder,
                          const std::string& name,
                          const std::string& target,
                          bool replace);

private:
    std::filesystem::path m_base;
    FileHandle m_baseFd;
    int m_baseError = 0;
    // The folder opened last: items of one folder follow each other.
    ByteComponents m_cachedComponents;
    FileHandle m_cachedFolder;
};

// Opens a folder outside the extraction folder that the caller named
// explicitly (through OnSetExtractName), creating it when missing.
Placed openNamedFolder(const std::filesystem::path& folder);

} // namespace quor::archive::extract
