#pragma once

#include <filesystem>
#include <string_view>

#include <sys/types.h>

namespace quor::platform {

// A new file written under a temporary name in the target's folder and renamed
// over the target only on commit, so readers see the old file or the whole new
// one. Dropped uncommitted, the temporary file is removed. Throws
// std::system_error with a message naming the target.
class StagedFile
{
public:
    explicit StagedFile(std::filesystem::path target);
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    StagedFile(StagedFile&&) = delete;
    StagedFile& operator=(StagedFile&&) = delete;

    int fd() const { return m_fd; }

    void write(std::string_view data);

    // Sets the mode, flushes to disk and renames the file into place.
    void commit(mode_t mode);

private:
    [[noreturn]] void fail(int error, const char* action) const;

    std::filesystem::path m_target;
    std::filesystem::path m_tempPath;
    int m_fd = -1;
};

} // namespace quor::platform
