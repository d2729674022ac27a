#pragma once

#include "CommandLine.h"

#include <filesystem>
#include <string>

namespace quor::cli {

// The password: the first line of the file, without its line end. A password
// is never taken from the command line, where other users could see it.
// Throws std::runtime_error when the file cannot be read or the line is empty.
std::wstring readPasswordFile(const std::filesystem::path& file);

// The password of --password-file; empty when the option is not given.
std::wstring passwordOption(const ParsedArgs& parsed);

} // namespace quor::cli
