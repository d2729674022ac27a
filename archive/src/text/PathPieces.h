#pragma once

// Pieces of a path as the component names them. On Linux the only separator
// is "/" (a ":" is an ordinary character of a name).

#include <cstdint>
#include <string>
#include <string_view>

namespace quor::archive {

// Up to and including the last separator; empty when there is none.
std::wstring folderPart(std::wstring_view path);
// What follows the last separator.
std::wstring namePart(std::wstring_view path);
// From the last "." after the last separator, dot included; empty when none.
std::wstring extensionOf(std::wstring_view path);
// The path without its extension.
std::wstring baseOf(std::wstring_view path);
// The path with its extension replaced (or newExtension appended).
std::wstring changeExtension(std::wstring_view path, std::wstring_view newExtension);

// The number text of a volume: decimal, at least three digits (001, 999, 1000).
std::wstring volumeNumberText(std::uint32_t n);

} // namespace quor::archive
