/*
 * Runs `7z l -slt` on an archive and parses its "key = value" lines into the archive's own fields
 * and one field map per stored item, keyed by Path.
 */
#include "ArchiveListing.h"

#include <sstream>

#include "TestSupport.h"

namespace quor::test {

const std::string& ListedItem::operator[](const std::string& key) const
{
    // A static empty string lets a missing key return a reference that stays valid after the call.
    static const std::string kNone;
    const auto it = fields.find(key);
    return it == fields.end() ? kNone : it->second;
}

Listing listArchive(const std::filesystem::path& archive, const std::string& password)
{
    std::vector<std::string> args{"l", "-slt"};
    // Always pass a password so that 7z never waits for one on the terminal.
    args.push_back("-p" + (password.empty() ? std::string("-none-") : password));
    args.push_back(archive.string());
    const ProcessResult result = run7z(args);
    Listing listing;
    listing.ok = result.exitCode == 0;
    listing.output = result.output;
    std::istringstream lines(result.output);
    std::string line;
    bool inItems = false;
    bool inArchive = false;
    std::map<std::string, std::string> block;
    // Item blocks without a Path are dropped, and a repeated Path keeps the last block.
    auto flush = [&] {
        if (inItems && block.count("Path")) {
            listing.items[block["Path"]] = ListedItem{block};
        } else if (inArchive) {
            listing.archive.insert(block.begin(), block.end());
        }
        block.clear();
    };
    while (std::getline(lines, line)) {
        // A lone "--" opens the archive's own block; the dashed line after it starts the items.
        if (line == "--") {
            inArchive = true;
            continue;
        }
        if (line.rfind("----------", 0) == 0) {
            flush();
            inArchive = false;
            inItems = true;
            continue;
        }
        if (line.empty()) {
            flush();
            continue;
        }
        const auto eq = line.find(" = ");
        if (eq != std::string::npos) {
            block[line.substr(0, eq)] = line.substr(eq + 3);
        }
    }
    // The output need not end with a blank line, so the last block is flushed here.
    flush();
    return listing;
}

std::vector<std::string> storedPaths(const Listing& listing)
{
    std::vector<std::string> paths;
    for (const auto& [path, item] : listing.items) {
        paths.push_back(path);
    }
    return paths;
}

} // namespace quor::test
