/*
 * Both functions fold case through one ctype facet, taken from a locale built once on first use,
 * so they always agree on case.
 */
#include "text/UpperCase.h"

#include <algorithm>
#include <locale>

namespace quor::archive {

namespace {

const std::ctype<wchar_t>& unicodeCase()
{
    // The process may run in the "C" locale, which only knows ASCII case.
    static const std::locale locale = [] {
        try {
            return std::locale("C.UTF-8");
        } catch (const std::runtime_error&) {
            return std::locale::classic();
        }
    }();
    return std::use_facet<std::ctype<wchar_t>>(locale);
}

} // namespace

std::wstring upperCase(std::wstring_view text)
{
    std::wstring upper(text);
    unicodeCase().toupper(upper.data(), upper.data() + upper.size());
    return upper;
}

bool equalIgnoringCase(std::wstring_view a, std::wstring_view b)
{
    const auto& facet = unicodeCase();
    // The four-iterator std::equal returns false when the lengths differ.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [&](wchar_t x, wchar_t y) {
        return facet.toupper(x) == facet.toupper(y);
    });
}

} // namespace quor::archive
