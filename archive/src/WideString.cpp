#include "quor/archive/WideString.h"

#include <cstdint>

namespace quor::archive {

namespace {

// An undecodable byte b (b >= 0x80) becomes U+EF00 + b, as the 7-Zip engine
// and its command line do on Linux, so that either tool unpacks the other's
// archives to the very bytes. A name that really holds U+EF80..U+EFFF has its
// bytes escaped too, so every name converts back unchanged.
constexpr char32_t kEscapeBase = 0xEF00;
// Archives written by earlier builds of this tool escaped to U+DC80..U+DCFF;
// those still convert back to the bytes they came from.
constexpr char32_t kOldEscapeBase = 0xDC00;

bool isEscape(char32_t c, char32_t base)
{
    return c >= base + 0x80 && c <= base + 0xFF;
}

bool isContinuation(unsigned char c)
{
    return (c & 0xC0U) == 0x80U;
}

// Decodes one well-formed UTF-8 sequence at bytes[i]; 0 when it is not one.
std::size_t decodeOne(std::string_view bytes, std::size_t i, char32_t& out)
{
    const auto lead = static_cast<unsigned char>(bytes[i]);
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (lead < 0x80U) {
        out = lead;
        return 1;
    }
    if ((lead & 0xE0U) == 0xC0U) {
        length = 2;
        value = lead & 0x1FU;
        minimum = 0x80;
    } else if ((lead & 0xF0U) == 0xE0U) {
        length = 3;
        value = lead & 0x0FU;
        minimum = 0x800;
    } else if ((lead & 0xF8U) == 0xF0U) {
        length = 4;
        value = lead & 0x07U;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (i + length > bytes.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        const auto c = static_cast<unsigned char>(bytes[i + k]);
        if (!isContinuation(c)) {
            return 0;
        }
        value = (value << 6U) | (c & 0x3FU);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not text; they
    // are escaped byte by byte so that they convert back unchanged.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return 0;
    }
    out = value;
    return length;
}

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0U | (c >> 6U));
        out += static_cast<char>(0x80U | (c & 0x3FU));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0U | (c >> 12U));
        out += static_cast<char>(0x80U | ((c >> 6U) & 0x3FU));
        out += static_cast<char>(0x80U | (c & 0x3FU));
    } else {
        out += static_cast<char>(0xF0U | (c >> 18U));
        out += static_cast<char>(0x80U | ((c >> 12U) & 0x3FU));
        out += static_cast<char>(0x80U | ((c >> 6U) & 0x3FU));
        out += static_cast<char>(0x80U | (c & 0x3FU));
    }
}

} // namespace

std::wstring toWide(std::string_view bytes)
{
    std::wstring wide;
    wide.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t c = 0;
        const std::size_t used = decodeOne(bytes, i, c);
        if (used == 0 || isEscape(c, kEscapeBase)) {
            const std::size_t escaped = used == 0 ? 1 : used;
            for (std::size_t k = 0; k < escaped; ++k) {
                wide +=
                    static_cast<wchar_t>(kEscapeBase + static_cast<unsigned char>(bytes[i + k]));
            }
            i += escaped;
        } else {
            wide += static_cast<wchar_t>(c);
            i += used;
        }
    }
    return wide;
}

std::string toBytes(std::wstring_view wide)
{
    std::string bytes;
    bytes.reserve(wide.size());
    for (wchar_t w : wide) {
        const auto c = static_cast<char32_t>(w);
        if (isEscape(c, kEscapeBase)) {
            bytes += static_cast<char>(c - kEscapeBase);
        } else if (isEscape(c, kOldEscapeBase)) {
            bytes += static_cast<char>(c - kOldEscapeBase);
        } else {
            appendUtf8(bytes, c);
        }
    }
    return bytes;
}

} // namespace quor::archive
