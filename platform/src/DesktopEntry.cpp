/*
 * Writes and reads freedesktop launcher text. An Exec value passes through two layers: each
 * argument is quoted by quoteExecArgument, and the joined line is then string-escaped by
 * escapeDesktopString. parseExecValue removes the string escaping and then lets ExecSplitter undo
 * the quoting. formatDesktopEntry builds the [Desktop Entry] group, and writeDesktopEntry writes
 * it through a StagedFile. findDesktopEntryValue scans text line by line for one key of that
 * group.
 */
#include "quor/platform/DesktopEntry.h"

#include <algorithm>
#include <stdexcept>

#include <sys/stat.h>

#include "CopyTreeStagedFile.h"

namespace quor::platform {

namespace {

constexpr std::string_view kGroupHeader = "[Desktop Entry]";

// Characters that oblige an Exec argument to be quoted.
constexpr std::string_view kReservedInExec = " \t\n\"'\\><~|&;$*?#()`";

// Characters escaped by a backslash inside a quoted Exec argument.
constexpr std::string_view kEscapedInQuotes = "\"`$\\";

// Decodes each sequence and rejects bad lead bytes, missing continuation bytes, overlong forms,
// values past 0x10FFFF and surrogates; e.g. C0 80 decodes to 0, below the 0x80 smallest for two
// bytes, so it fails.
bool isValidUtf8(std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80U) {
            ++i;
            continue;
        }
        size_t length = 0;
        unsigned codePoint = 0;
        unsigned smallest = 0;
        if ((lead & 0xE0U) == 0xC0U) {
            length = 2;
            codePoint = lead & 0x1FU;
            smallest = 0x80U;
        } else if ((lead & 0xF0U) == 0xE0U) {
            length = 3;
            codePoint = lead & 0x0FU;
            smallest = 0x800U;
        } else if ((lead & 0xF8U) == 0xF0U) {
            length = 4;
            codePoint = lead & 0x07U;
            smallest = 0x10000U;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is rejected.
        if (i + length > text.size()) {
            return false;
        }
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0U) != 0x80U) {
                return false;
            }
            codePoint = (codePoint << 6U) | (next & 0x3FU);
        }
        if (codePoint < smallest || codePoint > 0x10FFFFU ||
            (codePoint >= 0xD800U && codePoint <= 0xDFFFU)) {
            return false;
        }
        i += length;
    }
    return true;
}

bool contains(std::string_view set, char c)
{
    return set.find(c) != std::string_view::npos;
}

// Splits the unescaped Exec value into its arguments, quotes removed.
class ExecSplitter
{
public:
    explicit ExecSplitter(std::string_view value)
        : m_value(value)
    {}

    std::vector<std::string> split()
    {
        std::vector<std::string> arguments;
        for (;;) {
            // Runs of spaces separate arguments, and trailing spaces end the loop without adding
            // an empty argument.
            while (m_pos < m_value.size() && m_value[m_pos] == ' ') {
                ++m_pos;
            }
            if (m_pos == m_value.size()) {
                return arguments;
            }
            std::string argument = m_value[m_pos] == '"' ? quoted() : unquoted();
            // A quoted part must be followed by a space or the end: in "a"b the b after the
            // closing quote throws.
            if (m_pos < m_value.size() && m_value[m_pos] != ' ') {
                throw std::invalid_argument("Exec: an argument must end at a space");
            }
            // %% is collapsed only after unquoting, matching quoteExecArgument, which doubles % in
            // quoted and unquoted arguments alike.
            arguments.push_back(expandPercent(argument));
        }
    }

private:
    std::string quoted()
    {
        std::string argument;
        for (++m_pos; m_pos < m_value.size(); ++m_pos) {
            const char c = m_value[m_pos];
            if (c == '"') {
                ++m_pos;
                return argument;
            }
            if (c == '\\') {
                // A trailing backslash, or one before any character other than " ` $ or \, throws.
                if (++m_pos == m_value.size() || !contains(kEscapedInQuotes, m_value[m_pos])) {
                    throw std::invalid_argument(
                        "Exec: a backslash in quotes must escape \" ` $ or \\");
                }
                argument += m_value[m_pos];
            } else if (c == '`' || c == '$') {
                throw std::invalid_argument("Exec: ` and $ must be escaped in quotes");
            } else {
                argument += c;
            }
        }
        throw std::invalid_argument("Exec: a quote is not closed");
    }

    std::string unquoted()
    {
        std::string argument;
        // Characters such as a quote or backslash inside an unquoted argument are reserved, so a"b
        // throws here.
        for (; m_pos < m_value.size() && m_value[m_pos] != ' '; ++m_pos) {
            if (contains(kReservedInExec, m_value[m_pos])) {
                throw std::invalid_argument("Exec: a reserved character outside quotes");
            }
            argument += m_value[m_pos];
        }
        return argument;
    }

    static std::string expandPercent(const std::string& argument)
    {
        std::string expanded;
        for (size_t i = 0; i < argument.size(); ++i) {
            if (argument[i] == '%') {
                // A lone % or a field code like %f throws; %% becomes one %, so 50%% yields 50%.
                if (i + 1 == argument.size() || argument[i + 1] != '%') {
                    throw std::invalid_argument("Exec: field codes are not expected here");
                }
                ++i;
            }
            expanded += argument[i];
        }
        return expanded;
    }

    std::string_view m_value;
    size_t m_pos = 0;
};

std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    // Only spaces are trimmed, not tabs.
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

} // namespace

std::string escapeDesktopString(std::string_view value)
{
    if (!isValidUtf8(value)) {
        throw std::invalid_argument("A launcher's text must be UTF-8: " + std::string(value));
    }
    std::string written;
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '\\') {
            written += "\\\\";
        } else if (c == '\n') {
            written += "\\n";
        } else if (c == '\t') {
            written += "\\t";
        } else if (c == '\r') {
            written += "\\r";
        } else if (c == ' ' && i == 0) {
            written += "\\s";
        } else if (static_cast<unsigned char>(c) < 0x20U || c == '\x7f') {
            throw std::invalid_argument("A launcher's text cannot hold control characters");
        } else {
            written += c;
        }
    }
    return written;
}

std::string unescapeDesktopString(std::string_view written)
{
    std::string value;
    for (size_t i = 0; i < written.size(); ++i) {
        if (written[i] != '\\') {
            value += written[i];
            continue;
        }
        // A backslash as the last character has nothing to escape and throws.
        if (++i == written.size()) {
            throw std::invalid_argument("A launcher's text ends in a lone backslash");
        }
        switch (written[i]) {
        case '\\':
            value += '\\';
            break;
        case 'n':
            value += '\n';
            break;
        case 't':
            value += '\t';
            break;
        case 'r':
            value += '\r';
            break;
        case 's':
            value += ' ';
            break;
        default:
            throw std::invalid_argument(std::string("Unknown escape \\") + written[i]);
        }
    }
    return value;
}

std::string quoteExecArgument(std::string_view argument)
{
    // Examples: "my file" becomes "\"my file\"", a$b becomes "\"a\\$b\"", and 50% becomes 50%%
    // without quotes.
    const bool needsQuotes =
        argument.empty() || argument.find_first_of(kReservedInExec) != std::string_view::npos;
    std::string quoted = needsQuotes ? "\"" : "";
    for (const char c : argument) {
        if (c == '%') {
            quoted += '%';
        } else if (needsQuotes && contains(kEscapedInQuotes, c)) {
            quoted += '\\';
        }
        quoted += c;
    }
    if (needsQuotes) {
        quoted += '"';
    }
    return quoted;
}

std::string formatExecValue(const std::vector<std::string>& argv)
{
    std::string line;
    for (const auto& argument : argv) {
        if (!line.empty()) {
            line += ' ';
        }
        line += quoteExecArgument(argument);
    }
    // Escaping after quoting doubles the quoting backslashes: a"b is quoted as "a\"b" and written
    // as "a\\"b", which parseExecValue reads back to a"b.
    return escapeDesktopString(line);
}

std::vector<std::string> parseExecValue(std::string_view written)
{
    return ExecSplitter(unescapeDesktopString(written)).split();
}

std::string formatDesktopEntry(const DesktopEntry& entry)
{
    // Name and program are required; an empty workDir or icon only leaves out its key.
    if (entry.name.empty() || entry.exec.empty()) {
        throw std::invalid_argument("A launcher needs a name and a program");
    }
    std::string text(kGroupHeader);
    text += "\nType=Application\nName=" + escapeDesktopString(entry.name) + "\n";
    text += "Exec=" + formatExecValue(entry.exec) + "\n";
    if (!entry.workDir.empty()) {
        text += "Path=" + escapeDesktopString(entry.workDir.string()) + "\n";
    }
    if (!entry.icon.empty()) {
        text += "Icon=" + escapeDesktopString(entry.icon.string()) + "\n";
    }
    text += std::string("Terminal=") + (entry.terminal ? "true" : "false") + "\n";
    return text;
}

void writeDesktopEntry(const std::filesystem::path& file, const DesktopEntry& entry)
{
    const std::string text = formatDesktopEntry(entry);
    StagedFile staged(file);
    staged.write(text);
    // The mode is 0755: owner read, write and execute, group and others read and execute.
    staged.commit(S_IRWXU | S_IRGRP | S_IXGRP | S_IROTH | S_IXOTH);
}

std::optional<std::string> findDesktopEntryValue(std::string_view text, std::string_view key)
{
    bool inGroup = false;
    // Lines are split on '\n' alone; the last line needs no newline.
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.starts_with('[')) {
            // A group header must match exactly, so any other header, even one differing only in
            // spacing, ends the group.
            inGroup = line == kGroupHeader;
            continue;
        }
        const auto equals = line.find('=');
        // Spaces around the key are ignored and the first match wins, so "Exec = foo" gives "foo".
        // The value is returned still escaped.
        if (inGroup && equals != std::string_view::npos && trimmed(line.substr(0, equals)) == key) {
            const std::string_view value = line.substr(equals + 1);
            // For a value of only spaces, find_first_not_of gives npos, clamped to the size, so
            // the result is empty.
            return std::string(value.substr(std::min(value.find_first_not_of(' '), value.size())));
        }
    }
    return std::nullopt;
}

} // namespace quor::platform
