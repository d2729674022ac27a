/*
 * Reads the archive password from the first line of the file named by --password-file; without
 * that option the password is empty.
 */
#include "PasswordFile.h"

#include "quor/archive/WideString.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace quor::cli {

std::wstring readPasswordFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw std::runtime_error("Cannot read the password file " + file.string() + ": " + std::strerror(errno));
    }
    std::string line;
    std::getline(in, line);
    // getline strips only '\n', so a line ending in CRLF would otherwise keep '\r' as the
    // password's last character.
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    // An empty first line throws, so an empty result from passwordOption can only mean the option
    // was absent.
    if (line.empty()) {
        throw std::runtime_error("The password file " + file.string() + " is empty: its first line is the password.");
    }
    return archive::toWide(line);
}

std::wstring passwordOption(const ParsedArgs& parsed)
{
    const auto file = parsed.value("--password-file");
    return file ? readPasswordFile(*file) : std::wstring();
}

} // namespace quor::cli
