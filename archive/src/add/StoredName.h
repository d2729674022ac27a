#pragma once

// The name under which Add stores an item, formed afresh at each request.

#include <cstdint>
#include <functional>
#include <string>

#include "quor/archive/SevenZipArchive.h"

namespace quor::archive {

// rootDir: the upper-cased AddRootDir with a trailing "/" (empty for none).
// rename: OnSetAddName, given the name after the root is removed.
std::wstring storedName(const std::wstring& path,
                        const std::wstring& rootDir,
                        AddOpts options,
                        const std::function<void(std::wstring&)>& rename);

} // namespace quor::archive
