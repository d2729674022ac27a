/*
 * Splits a path by two positions: nameStart finds where the last segment begins, and
 * extensionStart finds the last dot inside that segment. Each public function returns the
 * substring on one side of one of these positions.
 */
#include "text/PathPieces.h"

#include <cstdint>

namespace quor::archive {

namespace {

constexpr wchar_t kSeparator = L'/';

std::size_t nameStart(std::wstring_view path)
{
    const auto slash = path.rfind(kSeparator);
    return slash == std::wstring_view::npos ? 0 : slash + 1;
}

std::size_t extensionStart(std::wstring_view path)
{
    const auto dot = path.rfind(L'.');
    // A dot in a folder name doesn't count: for "a.b/c" the dot at 1 lies before the name start at
    // 4, so the extension is empty.
    if (dot == std::wstring_view::npos || dot < nameStart(path)) {
        return path.size();
    }
    return dot;
}

} // namespace

std::wstring folderPart(std::wstring_view path)
{
    return std::wstring(path.substr(0, nameStart(path)));
}

std::wstring namePart(std::wstring_view path)
{
    return std::wstring(path.substr(nameStart(path)));
}

std::wstring extensionOf(std::wstring_view path)
{
    return std::wstring(path.substr(extensionStart(path)));
}

std::wstring baseOf(std::wstring_view path)
{
    return std::wstring(path.substr(0, extensionStart(path)));
}

std::wstring changeExtension(std::wstring_view path, std::wstring_view newExtension)
{
    return baseOf(path) + std::wstring(newExtension);
}

std::wstring volumeNumberText(std::uint32_t n)
{
    std::wstring digits = std::to_wstring(n);
    // For example, 7 becomes 007 and 1000 keeps its four digits.
    if (digits.size() < 3) {
        digits.insert(0, 3 - digits.size(), L'0');
    }
    return digits;
}

} // namespace quor::archive
