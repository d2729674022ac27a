#include "RemoveTree.h"

namespace fs = std::filesystem;

namespace quor::core {

namespace {

// A folder without write or search permission keeps its entries; give the
// owner both back, top down, before the removal walks in.
void makeRemovable(const fs::path& folder)
{
    std::error_code ec;
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ec);
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_directory(ec) && !it->is_symlink(ec)) {
            makeRemovable(it->path());
        }
    }
}

} // namespace

std::error_code removeTree(const fs::path& path)
{
    std::error_code ec;
    if (fs::is_directory(fs::symlink_status(path, ec))) {
        makeRemovable(path);
    }
    fs::remove_all(path, ec);
    return ec;
}

} // namespace quor::core
