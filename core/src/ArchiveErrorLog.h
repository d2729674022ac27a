#pragma once

#include "quor/archive/SevenZipArchive.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quor::core {

// Every error the component reports during one routine, in order. ErrCode
// alone is not enough: each sound item resets it, hiding an earlier damaged
// one. The caller's own OnMessage handler still gets every report.
class ArchiveErrorLog
{
public:
    // Starts afresh: ErrCode and LastError are cleared so that a stale value
    // from an earlier operation never shows up in this one's message.
    explicit ArchiveErrorLog(archive::TSevenZip& zip);
    ~ArchiveErrorLog();
    ArchiveErrorLog(const ArchiveErrorLog&) = delete;
    ArchiveErrorLog& operator=(const ArchiveErrorLog&) = delete;
    ArchiveErrorLog(ArchiveErrorLog&&) = delete;
    ArchiveErrorLog& operator=(ArchiveErrorLog&&) = delete;

    struct Entry
    {
        std::int32_t code = 0;
        std::string message;
        std::wstring file;
    };

    const std::vector<Entry>& entries() const { return m_entries; }

    bool clean() const { return m_entries.empty(); }

    bool contains(std::int32_t code) const;

    bool cancelled() const { return contains(archive::ErrUserCanceled); }

    // Reports name the files written below folder by their path inside it:
    // a staging folder's name means nothing to the user.
    void showPathsRelativeTo(const std::filesystem::path& folder);

    // What went wrong, for the user: the component's reports with their
    // files, the system's error and the engine's result code.
    std::string describe(std::int32_t result) const;

private:
    archive::TSevenZip& m_zip;
    archive::T7zMessageEvent m_previous;
    std::vector<Entry> m_entries;
    std::wstring m_hiddenPrefix;
};

// The engine's result code as text, e.g. "engine error 0x80004005 (unspecified failure)".
std::string describeEngineResult(std::int32_t result);

} // namespace quor::core
