/*
 * Copies History, Bookmarks and Favicons from Chrome's "Default" profile into the portable
 * profile's "Default" folder, then deletes the journal and cache files that belong to the replaced
 * databases. A missing source folder, or one holding none of the three files, fails before
 * anything is changed. Copy and removal errors are all collected, and together they turn the
 * result into a failure. A file absent from Chrome's profile is skipped and named in the success
 * message.
 */
#include <array>
#include <system_error>
#include <vector>

#include "quor/core/Import.h"
#include "quor/platform/CopyTree.h"

namespace fs = std::filesystem;

namespace quor::core {

namespace {

constexpr std::array<const char*, 3> kImportedFiles{"History", "Bookmarks", "Favicons"};

// Caches and journals that belong to the files being replaced; left behind,
// the browser would apply them to the imported databases.
constexpr std::array<const char*, 3> kStaleCompanions{
    "History Provider Cache", "History-journal", "Favicons-journal"};

// Joins the parts with the separator between them; an empty list gives an empty string.
std::string joined(const std::vector<std::string>& parts, const char* separator)
{
    std::string text;
    for (const auto& part : parts) {
        text += (text.empty() ? "" : separator) + part;
    }
    return text;
}

} // namespace

Outcome importFromChrome(const fs::path& profileDir, const fs::path& localAppData)
{
    const fs::path source = chromeUserDataDir(localAppData) / "Default";
    std::error_code ec;
    if (!fs::is_directory(source, ec)) {
        return Outcome::failure("Google Chrome's profile was not found at " + source.string() +
                                ". Nothing was imported.");
    }
    std::vector<std::string> present;
    std::vector<std::string> missing;
    // An error while testing a file leaves is_regular_file false, so that file is listed as
    // missing.
    for (const char* name : kImportedFiles) {
        (fs::is_regular_file(source / name, ec) ? present : missing).emplace_back(name);
    }
    if (present.empty()) {
        return Outcome::failure("Google Chrome's profile at " + source.string() +
                                " holds no History, Bookmarks or Favicons. Nothing was imported.");
    }

    const fs::path target = profileDir / "Default";
    fs::create_directories(target, ec);
    if (ec) {
        return Outcome::failure("Cannot create " + target.string() + ": " + ec.message() +
                                ". Nothing was imported.");
    }
    std::vector<std::string> errors;
    for (const auto& name : present) {
        // Each present file is copied on its own; a failure is recorded and the rest are still
        // tried.
        const auto copied = platform::replaceWithCopy(source / name, target / name);
        if (!copied.copied()) {
            errors.push_back(copied.message);
        }
    }
    // fs::remove sets no error for a file that does not exist, so only real removal failures are
    // recorded.
    for (const char* name : kStaleCompanions) {
        fs::remove(target / name, ec);
        if (ec) {
            errors.push_back("Cannot remove " + (target / name).string() + ": " + ec.message());
        }
    }
    // Files already replaced are not put back; the failure lists every error that occurred.
    if (!errors.empty()) {
        return Outcome::failure("The import from Google Chrome failed. " + joined(errors, ". ") +
                                ".");
    }
    std::string message = "Import complete!";
    // Files absent from Chrome's profile do not fail the import; they are named in the success
    // message.
    if (!missing.empty()) {
        message +=
            " Not found in Google Chrome's profile, so not imported: " + joined(missing, ", ") +
            ".";
    }
    return Outcome::success(message);
}

} // namespace quor::core
