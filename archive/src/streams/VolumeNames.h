#pragma once

#include <cstdint>
#include <string>

namespace quor::archive {

// The last volume of the unbroken run that starts at arcName (x.7z.001 with
// x.7z.002 and x.7z.003 beside it gives x.7z.003); empty when arcName's
// extension is not a number.
std::wstring FindLastVolumeName(const std::wstring& arcName);

// The number an extension such as ".004" or ".12abc" starts with; 0 when none.
std::uint32_t leadingVolumeNumber(const std::wstring& name);

} // namespace quor::archive
