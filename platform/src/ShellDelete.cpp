/*
 * Deletes a file, or a folder with all its contents. When the last path component holds '*' or
 * '?', it instead deletes every entry of the parent folder whose name matches. Matching entries
 * are collected first, and each is removed by the same recursive routine, which unlinks symbolic
 * links rather than entering them. The result is true only when something was targeted and all of
 * it was removed.
 */
#include "quor/platform/ShellDelete.h"

#include <string_view>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace quor::platform {

namespace {

bool hasWildcard(std::string_view name)
{
    return name.find_first_of("*?") != std::string_view::npos;
}

// '*' any run of characters, '?' exactly one.
bool globMatch(std::string_view pattern, std::string_view name)
{
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t starP = std::string_view::npos;
    std::size_t starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            // Remembers the star and where it began in the name. On a later mismatch the star
            // swallows one more character and matching resumes after it, so with "a*c" and "abbc"
            // the 'c' is tried at name positions 1, 2 and 3 until it matches.
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Stars left at the end of the pattern match the empty rest of the name.
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

// A trailing ".*" also matches a name without any dot, so "*.*" matches every
// name, as the shell's patterns always did.
bool matchesPattern(std::string_view pattern, std::string_view name)
{
    if (globMatch(pattern, name)) {
        return true;
    }
    // For "*.*" and "README" the plain match fails for lack of a dot, so the pattern is retried as
    // "*", which matches.
    return pattern.ends_with(".*") && name.find('.') == std::string_view::npos &&
           globMatch(pattern.substr(0, pattern.size() - 2), name);
}

// Deletes as much as it can; a symbolic link is removed, never followed.
bool removeTree(const fs::path& path)
{
    std::error_code ec;
    const auto status = fs::symlink_status(path, ec);
    if (ec) {
        return false;
    }
    bool complete = true;
    if (fs::is_directory(status)) {
        fs::directory_iterator it(path, ec);
        if (ec) {
            return false;
        }
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
            // The recursive call comes first, so one failure doesn't stop the rest of the tree
            // from being deleted.
            complete = removeTree(it->path()) && complete;
        }
        complete = complete && !ec;
    }
    // A directory is removed only after its contents; if any child stayed, this remove fails too.
    return fs::remove(path, ec) && complete;
}

bool removeMatches(const fs::path& folder, std::string_view pattern)
{
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        return false;
    }
    // Collecting before deleting keeps removals from changing the folder while it is still being
    // iterated.
    std::vector<fs::path> matches;
    for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        if (matchesPattern(pattern, it->path().filename().native())) {
            matches.push_back(it->path());
        }
    }
    // A pattern that matches nothing counts as failure, as does an error while listing.
    if (ec || matches.empty()) {
        return false;
    }
    bool complete = true;
    for (const auto& match : matches) {
        complete = removeTree(match) && complete;
    }
    return complete;
}

} // namespace

bool ShellDelete(const fs::path& path)
{
    const std::string name = path.filename().native();
    if (hasWildcard(name)) {
        // A bare pattern such as "*.tmp" is matched in the current folder.
        const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
        return removeMatches(folder, name);
    }
    std::error_code ec;
    // symlink_status lets a dangling link count as existing, so it is still deleted; a missing
    // path returns false.
    if (!fs::exists(fs::symlink_status(path, ec))) {
        return false;
    }
    return removeTree(path);
}

} // namespace quor::platform
