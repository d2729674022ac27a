/*
 * Splits archive paths on '/' and, inside each component, on backslashes, dropping every piece
 * that could lead out of the extraction folder. It checks link targets by tracking how far a
 * relative target may climb. All functions work on views and return new strings.
 */
#include "extract/StoredPath.h"

#include <algorithm>

namespace quor::archive::extract {

namespace {

bool isDots(std::wstring_view piece)
{
    return piece == L"." || piece == L"..";
}

template <typename Visit> void forEachPiece(std::wstring_view text, wchar_t separator, Visit visit)
{
    std::size_t start = 0;
    // The <= makes empty text and a trailing separator each yield one empty piece: "a/" visits "a"
    // then "", and "" visits "" once.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(separator, start), text.size());
        visit(text.substr(start, end - start));
        start = end + 1;
    }
}

// A component with its "." and ".." backslash pieces (and empty ones) removed.
std::wstring cleanComponent(std::wstring_view component)
{
    std::wstring cleaned;
    forEachPiece(component, L'\\', [&](std::wstring_view piece) {
        if (piece.empty() || isDots(piece)) {
            return;
        }
        if (!cleaned.empty()) {
            // Surviving pieces are rejoined with backslashes, so "x\..\y" becomes "x\y", a single
            // name that holds a backslash.
            cleaned += L'\\';
        }
        cleaned += piece;
    });
    return cleaned;
}

bool hasDrivePrefix(std::wstring_view path)
{
    return path.size() >= 2 && path[1] == L':' &&
           ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z'));
}

} // namespace

PathComponents cleanStoredPath(std::wstring_view stored)
{
    if (stored.find(L'\0') != std::wstring_view::npos) {
        return {};
    }
    if (hasDrivePrefix(stored)) {
        // Only one leading drive is stripped: "C:/../a" leaves "/../a", whose empty and ".."
        // components are then dropped, giving {"a"}.
        stored.remove_prefix(2);
    }
    PathComponents components;
    forEachPiece(stored, L'/', [&](std::wstring_view component) {
        std::wstring cleaned = cleanComponent(component);
        if (!cleaned.empty()) {
            components.push_back(std::move(cleaned));
        }
    });
    return components;
}

std::wstring joinComponents(const PathComponents& components)
{
    std::wstring joined;
    for (const auto& c : components) {
        if (!joined.empty()) {
            joined += L'/';
        }
        joined += c;
    }
    return joined;
}

PathComponents splitPath(std::wstring_view path)
{
    PathComponents components;
    forEachPiece(path, L'/', [&](std::wstring_view piece) {
        if (!piece.empty()) {
            components.emplace_back(piece);
        }
    });
    return components;
}

bool isLinkTargetInside(std::size_t linkDepth, std::wstring_view target)
{
    if (target.empty() || target.front() == L'/' || target.find(L'\0') != std::wstring_view::npos) {
        return false;
    }
    std::size_t depth = linkDepth;
    bool descended = false;
    bool inside = true;
    // Backslashes count as separators here: stricter, and the same on every system.
    forEachPiece(target, L'/', [&](std::wstring_view component) {
        forEachPiece(component, L'\\', [&](std::wstring_view piece) {
            if (piece.empty() || piece == L".") {
                return;
            }
            if (piece != L"..") {
                descended = true;
                return;
            }
            // A ".." after any real piece, or one that would climb above the extraction folder,
            // fails: at depth 1, "../a" passes while "../../a" and "a/../b" fail.
            if (descended || depth == 0) {
                inside = false;
                return;
            }
            --depth;
        });
    });
    return inside;
}

bool isPlainComponent(std::wstring_view component)
{
    // The two-character view includes the NUL, which a literal's length would otherwise cut off.
    return !component.empty() && !isDots(component) &&
           component.find_first_of(std::wstring_view(L"/\0", 2)) == std::wstring_view::npos;
}

} // namespace quor::archive::extract
