#pragma once

#include <string>
#include <string_view>

namespace quor::archive {

// Unicode upper case of each character, independent of the process locale.
std::wstring upperCase(std::wstring_view text);

bool equalIgnoringCase(std::wstring_view a, std::wstring_view b);

} // namespace quor::archive
