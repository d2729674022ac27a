/*
 * Removes one entry from the Files list, comparing names without regard to case.
 */
#include "quor/archive/SevenZipArchive.h"

#include <algorithm>
#include <cwctype>

namespace quor::archive {

namespace {

bool equalIgnoringCase(const std::wstring& a, const std::wstring& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](wchar_t x, wchar_t y) {
        // Compares character by character with towupper under the current C locale. Strings of
        // different length never match.
        return std::towupper(static_cast<wint_t>(x)) == std::towupper(static_cast<wint_t>(y));
    });
}

} // namespace

void TWideStringList_::RemoveString(const std::wstring& s)
{
    auto it = std::find_if(WStrings.begin(), WStrings.end(), [&](const std::wstring& entry) {
        return equalIgnoringCase(entry, s);
    });
    if (it == WStrings.end()) {
        return;
    }
    *it = std::move(WStrings.back());
    // Only the first match is removed, and the last entry is moved into its slot, so order
    // changes. For example, removing B from A,B,C,D leaves A,D,C.
    WStrings.pop_back();
}

} // namespace quor::archive
