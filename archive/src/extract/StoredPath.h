#pragma once

// How a path stored in an archive becomes a place below the extraction
// folder. Pure string work; nothing here touches the disk.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quor::archive::extract {

using PathComponents = std::vector<std::wstring>;

// The stored path's components with a leading drive ("C:"), leading
// separators and every "." or ".." component removed, so that the result
// always stays below the extraction folder. Backslash-separated pieces of a
// component are cleaned the same way ("..\..\x" gives "x"), though a plain
// backslash stays part of the name. Empty when nothing is left, or when the
// path holds a NUL character (no file can carry that name).
PathComponents cleanStoredPath(std::wstring_view stored);

std::wstring joinComponents(const PathComponents& components);

// Splits a '/'-separated relative path; empty pieces are dropped.
PathComponents splitPath(std::wstring_view path);

// Whether a symbolic link whose folder lies linkDepth folders below the
// extraction folder may point at target: the target must be relative, may
// climb with leading ".." only as far as the extraction folder, and may not
// climb again once it has descended (it might pass through another link).
bool isLinkTargetInside(std::size_t linkDepth, std::wstring_view target);

// Whether one component is safe to create in place as it is: not empty, not
// "." or "..", without '/' or NUL.
bool isPlainComponent(std::wstring_view component);

} // namespace quor::archive::extract
