/*
 * Checks an extracted tree against the archive listing, one item at a time. Folders and lock
 * entries are skipped. Each stored path is normalised the way the extraction writes it, then its
 * lstat size is compared with the listed size. Mismatches are kept in a map keyed by path, and a
 * later item with the same path replaces or clears the earlier verdict. firstMismatch gives the
 * smallest such path.
 */
#include "ExtractedTreeCheck.h"

#include "BrowserLockNames.h"
#include "quor/archive/WideString.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace quor::core {

namespace {

// Only the last path component is compared, so a lock entry is recognised at any depth.
bool isLockEntry(const std::wstring& storedPath)
{
    const auto names = browserLockNames();
    const auto slash = storedPath.find_last_of(L'/');
    const std::wstring last = slash == std::wstring::npos ? storedPath : storedPath.substr(slash + 1);
    return std::find(names.begin(), names.end(), last) != names.end();
}

// The extraction drops leading separators, "." and ".." steps the same way;
// a ".." kept here would make the check look outside the extracted tree.
std::string relativeStoredPath(const std::wstring& storedPath)
{
    const std::string bytes = archive::toBytes(storedPath);
    std::string relative;
    relative.reserve(bytes.size());
    std::size_t start = 0;
    // Using <= lets the part after the last slash be handled too. For example, "/a/./b/../c" gives
    // the parts "", "a", ".", "b", "..", "c" and becomes "a/b/c": ".." steps are dropped, not
    // resolved.
    while (start <= bytes.size()) {
        const std::size_t end = std::min(bytes.find('/', start), bytes.size());
        const std::string_view part(bytes.data() + start, end - start);
        if (!part.empty() && part != "." && part != "..") {
            relative.append(relative.empty() ? "" : "/").append(part);
        }
        start = end + 1;
    }
    return relative;
}

} // namespace

ExtractedTreeCheck::ExtractedTreeCheck(fs::path root)
    : m_root(std::move(root))
{}

void ExtractedTreeCheck::check(const ArchiveItem& item)
{
    if (item.isFolder || isLockEntry(item.path)) {
        return;
    }
    const std::string path = relativeStoredPath(item.path);
    const auto size = static_cast<std::uint64_t>(item.size);
    struct stat st{};
    // lstat does not follow links, so a link is measured as itself; a folder found where a file
    // was listed counts as missing.
    if (::lstat((m_root / path).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
        m_mismatches[path] = path + " is missing";
    } else if (static_cast<std::uint64_t>(st.st_size) != size) {
        // A link's size is the length of its target, as the archive stores it.
        m_mismatches[path] = path + " has " + std::to_string(st.st_size) + " bytes instead of " + std::to_string(size);
    } else {
        // A match clears any earlier mismatch for the same path, because the later item is the one
        // left on disk.
        m_mismatches.erase(path);
    }
}

std::optional<std::string> ExtractedTreeCheck::firstMismatch() const
{
    if (m_mismatches.empty()) {
        return std::nullopt;
    }
    // The map is ordered by path, so the first entry is the smallest mismatched path.
    return m_mismatches.begin()->second;
}

} // namespace quor::core
