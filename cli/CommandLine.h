#pragma once

// How every subcommand reads its arguments and turns its end into an exit code.

#include "Commands.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace quor::cli {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitCancelled = 130; // as a shell reports a run ended by Ctrl-C

// Bad arguments: the message is printed with the command's usage, exit code 2.
class UsageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct OptionSyntax
{
    std::string name; // "--level"
    bool takesValue = false;
};

struct CommandSyntax
{
    std::string name; // "backup"
    std::vector<std::string> operands; // "PROFILE_DIR", "ARCHIVE"
    std::vector<OptionSyntax> options;
    std::string usage; // the full --help text
};

struct ParsedArgs
{
    std::vector<std::string> operands;
    std::map<std::string, std::string> values;
    std::set<std::string> flags;

    std::optional<std::string> value(const std::string& option) const;

    bool has(const std::string& flag) const { return flags.contains(flag); }
};

// Parses args against syntax and runs body. --help prints the usage (exit 0);
// a UsageError prints the message and the usage (exit 2); any other error
// prints its message (exit 1). body returns the exit code.
int runCommand(const CommandSyntax& syntax, const Args& args, const std::function<int(const ParsedArgs&)>& body);

// Prints an error line, "quor-backup: MESSAGE", to stderr.
void printError(const std::string& message);
void printWarning(const std::string& message);

} // namespace quor::cli
