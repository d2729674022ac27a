#pragma once

// What the 7z command line sees in an archive: `7z l -slt`, parsed.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace quor::test {

struct ListedItem
{
    std::map<std::string, std::string> fields; // "Size", "Attributes", "Modified", ...

    const std::string& operator[](const std::string& key) const;
};

struct Listing
{
    bool ok = false;
    std::string output;
    std::map<std::string, ListedItem> items;    // by path
    std::map<std::string, std::string> archive; // the archive's own fields
};

Listing listArchive(const std::filesystem::path& archive, const std::string& password = {});

// The stored paths, sorted.
std::vector<std::string> storedPaths(const Listing& listing);

} // namespace quor::test
