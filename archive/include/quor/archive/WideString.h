#pragma once

// Names on disk are bytes; the component's strings are UTF-32. Bytes are read
// as UTF-8, and bytes that do not decode map to U+EF80..U+EFFF, the 7-Zip
// engine's own escapes, so that every name converts back to the very bytes
// it came from, through this tool or the 7z command line.

#include <filesystem>
#include <string>
#include <string_view>

namespace quor::archive {

std::wstring toWide(std::string_view bytes);
std::string toBytes(std::wstring_view wide);

inline std::wstring toWide(const std::string& bytes)
{
    return toWide(std::string_view(bytes));
}

inline std::wstring toWide(const char* bytes)
{
    return toWide(std::string_view(bytes));
}

inline std::wstring toWide(const std::filesystem::path& p)
{
    return toWide(std::string_view(p.native()));
}

inline std::filesystem::path toPath(std::wstring_view wide)
{
    return {toBytes(wide)};
}

} // namespace quor::archive
