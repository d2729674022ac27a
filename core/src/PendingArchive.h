#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quor::core {

// A backup's files while they are written and tested: hidden, uniquely named
// and owner-only in the archive's own folder (same file system, so the final
// rename is atomic). An older archive of the final name stays untouched until
// the new one is committed; whatever is not committed is removed.
class PendingArchive
{
public:
    // finalName: the archive as the user will see it (an SFX's ".exe" name).
    // Reserves a unique name; throws std::system_error.
    explicit PendingArchive(std::filesystem::path finalName);
    ~PendingArchive();
    PendingArchive(const PendingArchive&) = delete;
    PendingArchive& operator=(const PendingArchive&) = delete;
    PendingArchive(PendingArchive&&) = delete;
    PendingArchive& operator=(PendingArchive&&) = delete;

    // The name to write under.
    const std::filesystem::path& reservedName() const { return m_reserved; }

    // Flushes the written files and renames each into place: the name that
    // the writer used (writtenBase, e.g. the reserved name with ".exe") plus a
    // file's suffix (".001") becomes the final name plus that suffix. Volumes
    // of an older, longer split archive of the same name are removed. Returns
    // the final names; throws std::system_error.
    std::vector<std::filesystem::path> commit(const std::wstring& writtenBase,
                                              const std::vector<std::wstring>& written,
                                              bool selfExtracting);

private:
    void removeUncommitted() const;

    std::filesystem::path m_finalName;
    std::filesystem::path m_reserved;
    std::string m_stem; // the part of every pending file name before ".partial"
};

} // namespace quor::core
