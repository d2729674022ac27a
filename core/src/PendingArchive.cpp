/*
 * Reserves a hidden, owner-only file beside the final archive name, lets the writer produce its
 * files under that name, then protects, flushes and renames them into place on commit. The
 * reserved name's stem, everything before ".partial", is the shared state. Commit refuses any
 * written file not named after it. The destructor removes every entry in the folder that starts
 * with the stem plus a dot, so uncommitted files go too, including ".exe" and volume forms.
 * Committed files now carry the final name and no longer match.
 */
#include "PendingArchive.h"

#include "DiskSync.h"
#include "LeftoverNames.h"
#include "quor/archive/WideString.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace quor::core {

namespace {

fs::path folderOf(const fs::path& file)
{
    return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

// Example: B.7z with number 3 gives B.7z.003; numbers above 999 just take more digits.
fs::path withVolumeNumber(const fs::path& name, std::size_t number)
{
    std::array<char, 24> suffix{};
    std::snprintf(suffix.data(), suffix.size(), ".%03zu", number);
    return name.string() + suffix.data();
}

void throwErrno(const std::string& what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

} // namespace

PendingArchive::PendingArchive(fs::path finalName)
    : m_finalName(std::move(finalName))
{
    std::string name = pendingArchiveTemplate(m_finalName).string();
    // mkstemps creates the file exclusively with mode 0600: the backup holds
    // cookies and saved passwords.
    const int fd = ::mkstemps(name.data(), static_cast<int>(kPendingArchiveSuffix.size()));
    if (fd < 0) {
        throwErrno("Cannot create a file in " + folderOf(m_finalName).string());
    }
    ::close(fd);
    m_reserved = name;
    m_stem = m_reserved.filename().string();
    // Strips ".partial", so a stem such as ".B.7z.quor-4242-a1B2c3" also prefixes the writer's
    // ".exe" and volume names.
    m_stem.resize(m_stem.size() - kPendingArchiveSuffix.size());
}

PendingArchive::~PendingArchive()
{
    removeUncommitted();
}

void PendingArchive::removeUncommitted() const
{
    std::error_code ec;
    // The trailing dot stops a match against a longer stem that only starts with this one. Links
    // are skipped and errors ignored, because this runs from the destructor.
    const auto prefix = m_stem + ".";
    for (fs::directory_iterator it(folderOf(m_reserved), ec), end; !ec && it != end; it.increment(ec)) {
        const auto name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) == 0 && !it->is_symlink(ec)) {
            std::error_code ignored;
            fs::remove(it->path(), ignored);
        }
    }
}

std::vector<fs::path> PendingArchive::commit(const std::wstring& writtenBase,
                                             const std::vector<std::wstring>& written,
                                             bool selfExtracting)
{
    const std::wstring finalBase = archive::toWide(m_finalName);
    std::vector<std::pair<fs::path, fs::path>> moves;
    for (const auto& name : written) {
        const fs::path from = archive::toPath(name);
        // Each file must start with the writer's base path, and its file name must start with the
        // stem; anything else is refused before any file is renamed.
        if (name.compare(0, writtenBase.size(), writtenBase) != 0 ||
            from.filename().string().compare(0, m_stem.size(), m_stem) != 0) {
            throw std::system_error(std::make_error_code(std::errc::invalid_argument),
                                    "The archive engine wrote an unexpected file " + from.string());
        }
        // An SFX's first file is a program: the owner may run it.
        const mode_t mode = selfExtracting && moves.empty() ? 0700 : 0600;
        if (::chmod(from.c_str(), mode) != 0) {
            throwErrno("Cannot protect " + from.string());
        }
        syncToDisk(from);
        moves.emplace_back(from, archive::toPath(finalBase + name.substr(writtenBase.size())));
    }
    std::vector<fs::path> finals;
    for (const auto& [from, to] : moves) {
        if (std::rename(from.c_str(), to.c_str()) != 0) {
            throwErrno("Cannot rename " + from.string() + " to " + to.string());
        }
        finals.push_back(to);
    }
    const bool split = written.size() > 1 || (!written.empty() && written.front() != writtenBase);
    if (split) {
        // The older archive's volumes past the new last one would be read as
        // part of the new archive.
        std::error_code ec;
        // Example: with three volumes renamed, removal starts at .004 and stops at the first
        // number that is absent or cannot be removed.
        std::size_t n = finals.size() + 1;
        while (fs::remove(withVolumeNumber(m_finalName, n), ec)) {
            ++n;
        }
    }
    syncToDisk(folderOf(m_finalName));
    return finals;
}

} // namespace quor::core
