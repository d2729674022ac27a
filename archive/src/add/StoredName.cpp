#include "add/StoredName.h"

#include "text/UpperCase.h"

namespace quor::archive {

std::wstring storedName(const std::wstring& path,
                        const std::wstring& rootDir,
                        AddOpts options,
                        const std::function<void(std::wstring&)>& rename)
{
    std::wstring name = path;
    if (!rootDir.empty() && name.size() >= rootDir.size() &&
        upperCase(std::wstring_view(name).substr(0, rootDir.size())) == rootDir) {
        name.erase(0, rootDir.size());
    }
    if (rename) {
        rename(name);
    }
    // Linux has no drive letter: the leading "/" of an absolute path plays
    // the role of "C:\" and is always dropped (AddIncludeDriveLetter has no
    // letter to keep), so no stored name is absolute.
    const auto firstKept = name.find_first_not_of(L'/');
    name.erase(0, firstKept == std::wstring::npos ? name.size() : firstKept);
    if (options.contains(AddStoreOnlyFilename)) {
        if (const auto slash = name.rfind(L'/'); slash != std::wstring::npos) {
            name.erase(0, slash + 1);
        }
    }
    return name;
}

} // namespace quor::archive
