#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quor::platform {

// A freedesktop launcher: the [Desktop Entry] group of an Application.
struct DesktopEntry
{
    std::string name;
    std::vector<std::string> exec; // the program, then its arguments, unquoted
    std::filesystem::path workDir; // empty: none
    std::filesystem::path icon;    // empty: none
    bool terminal = false;
};

// A value of the string type as written in the file: backslash, newline, tab
// and carriage return escaped, a leading space as \s. Throws
// std::invalid_argument for other control characters and for text that is
// not UTF-8.
std::string escapeDesktopString(std::string_view value);

// The reverse; throws std::invalid_argument on an unknown escape.
std::string unescapeDesktopString(std::string_view written);

// One argument of the Exec key before the string escaping: '%' doubled, and
// the whole argument in double quotes, with " ` $ \ escaped by a backslash,
// when it is empty or holds a reserved character.
std::string quoteExecArgument(std::string_view argument);

// The Exec value as written in the file: the quoted arguments joined by
// spaces, then escaped as a string.
std::string formatExecValue(const std::vector<std::string>& argv);

// The argument list that a launcher runs for an Exec value as written in the
// file, by the same rules in reverse. Throws std::invalid_argument for a
// value the rules do not allow (unbalanced quotes, reserved characters
// outside quotes, field codes).
std::vector<std::string> parseExecValue(std::string_view written);

std::string formatDesktopEntry(const DesktopEntry& entry);

// Writes the launcher with mode 0755 through a temporary file in the same
// folder, so an old file of that name stays whole until the new one replaces
// it. Throws std::system_error naming the file, std::invalid_argument for
// values a launcher cannot hold.
void writeDesktopEntry(const std::filesystem::path& file, const DesktopEntry& entry);

// The value of key in the [Desktop Entry] group of text, as written.
std::optional<std::string> findDesktopEntryValue(std::string_view text, std::string_view key);

} // namespace quor::platform
