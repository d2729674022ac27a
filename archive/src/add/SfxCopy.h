#pragma once

#include <string>

namespace quor::archive {

// Copies the SFX module to target, which must not exist yet; the copy is
// executable by its owner only (0700). Returns 0 or the system error code;
// a partial copy is removed.
int copySfxModule(const std::wstring& module, const std::wstring& target);

} // namespace quor::archive
