/*
 * Works out volume numbers from a name's extension and finds, by probing the file system, the
 * highest consecutive volume from a given one.
 */
#include "streams/VolumeNames.h"

#include <cwctype>

#include "streams/FileIo.h"
#include "text/PathPieces.h"

namespace quor::archive {

namespace {

constexpr std::uint32_t kMaxVolumeNumber = 999999;

// The whole extension as a number, or nothing.
bool extensionNumber(const std::wstring& name, std::uint32_t& number)
{
    const std::wstring extension = extensionOf(name);
    // Two to seven characters leave one to six digits after the first character, so the number
    // stays within kMaxVolumeNumber and cannot overflow.
    if (extension.size() < 2 || extension.size() > 7) {
        return false;
    }
    number = 0;
    for (std::size_t i = 1; i < extension.size(); ++i) {
        if (!std::iswdigit(static_cast<wint_t>(extension[i]))) {
            return false;
        }
        number = number * 10 + static_cast<std::uint32_t>(extension[i] - L'0');
    }
    return true;
}

} // namespace

std::wstring FindLastVolumeName(const std::wstring& arcName)
{
    std::uint32_t n = 0;
    if (!extensionNumber(arcName, n)) {
        return {};
    }
    const std::wstring base = baseOf(arcName);
    // Example: from number 1, when numbers 2 and 3 exist and 4 does not, the name built for 3 is
    // returned.
    std::wstring candidate = base + L"." + volumeNumberText(n);
    while (n < kMaxVolumeNumber && pathExists(base + L"." + volumeNumberText(n + 1))) {
        ++n;
        candidate = base + L"." + volumeNumberText(n);
    }
    return candidate;
}

std::uint32_t leadingVolumeNumber(const std::wstring& name)
{
    const std::wstring extension = extensionOf(name);
    std::uint32_t number = 0;
    for (std::size_t i = 1;
         i < extension.size() && std::iswdigit(static_cast<wint_t>(extension[i]));
         ++i) {
        // The check runs before each digit is added, so once the number exceeds 999999 and another
        // digit follows, the result is 0. An extension without leading digits also gives 0.
        if (number > kMaxVolumeNumber) {
            return 0;
        }
        number = number * 10 + static_cast<std::uint32_t>(extension[i] - L'0');
    }
    return number;
}

} // namespace quor::archive
