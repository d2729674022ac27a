#include "quor/core/ArchivePath.h"

#include "quor/archive/WideString.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace quor::core {

namespace {

void removeAll(std::wstring& text, wchar_t c)
{
    text.erase(std::remove(text.begin(), text.end(), c), text.end());
}

} // namespace

std::wstring SanitizeArchivePath(const std::wstring& text)
{
    // On this system only '/' separates folders; ':' is an ordinary character.
    const auto lastSeparator = text.find_last_of(L'/');
    const auto nameStart = lastSeparator == std::wstring::npos ? 0 : lastSeparator + 1;

    std::wstring folder = text.substr(0, nameStart);
    removeAll(folder, L'"');
    std::wstring name = text.substr(nameStart);
    removeAll(name, L' ');

    // A folder's short form is the folder itself here.
    std::wstring joined = folder + name;
    removeAll(joined, L'"');
    return joined;
}

std::wstring resolveExistingArchivePath(const std::wstring& text)
{
    std::wstring typed = text;
    removeAll(typed, L'"');
    std::error_code ec;
    if (!typed.empty() && std::filesystem::is_regular_file(archive::toPath(typed), ec)) {
        return typed;
    }
    return SanitizeArchivePath(text);
}

} // namespace quor::core
