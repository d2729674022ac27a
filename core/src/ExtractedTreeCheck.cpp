#include "ExtractedTreeCheck.h"

#include "BrowserLockNames.h"
#include "quor/archive/WideString.h"

#include <algorithm>
#include <string_view>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace quor::core {

namespace {

bool isLockEntry(const std::wstring& storedPath)
{
    const auto names = browserLockNames();
    const auto slash = storedPath.find_last_of(L'/');
    const std::wstring last = slash == std::wstring::npos ? storedPath : storedPath.substr(slash + 1);
    return std::find(names.begin(), names.end(), last) != names.end();
}

// The extraction drops leading separators, "." and ".." steps the same way;
// a ".." kept here would make the check look outside the extracted tree. A
// plain string: a path object keeps each step as a path of its own, several
// times the memory over the tens of thousands of items of a profile.
std::string relativeStoredPath(const std::wstring& storedPath)
{
    const std::string bytes = archive::toBytes(storedPath);
    std::string relative;
    relative.reserve(bytes.size());
    std::size_t start = 0;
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

ExpectedTree expectedTree(const std::vector<ArchiveItem>& items)
{
    ExpectedTree tree;
    for (const auto& item : items) {
        if (!item.isFolder && !isLockEntry(item.path)) {
            tree.files[relativeStoredPath(item.path)] = static_cast<std::uint64_t>(item.size);
        }
    }
    return tree;
}

std::optional<std::string> findMissingFile(const fs::path& root, const ExpectedTree& expected)
{
    for (const auto& [path, size] : expected.files) {
        struct stat st{};
        if (::lstat((root / path).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
            return path + " is missing";
        }
        // A link's size is the length of its target, as the archive stores it.
        if (static_cast<std::uint64_t>(st.st_size) != size) {
            return path + " has " + std::to_string(st.st_size) + " bytes instead of " + std::to_string(size);
        }
    }
    return std::nullopt;
}

} // namespace quor::core
