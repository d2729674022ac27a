/*
 * Parses a subcommand's arguments against its CommandSyntax and runs its body. Help, usage errors
 * and other exceptions become output and exit codes. Parsing is one left-to-right pass, and the
 * operand count is checked only after every argument has been read.
 */
#include "CommandLine.h"

#include <algorithm>
#include <iostream>

namespace quor::cli {

namespace {

bool isHelp(const std::string& arg)
{
    return arg == "--help" || arg == "-h";
}

const OptionSyntax* findOption(const CommandSyntax& syntax, const std::string& name)
{
    const auto it = std::find_if(syntax.options.begin(), syntax.options.end(), [&](const OptionSyntax& o) {
        return o.name == name;
    });
    return it == syntax.options.end() ? nullptr : &*it;
}

ParsedArgs parse(const CommandSyntax& syntax, const Args& args)
{
    ParsedArgs parsed;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" is an operand, being shorter than 2. After "--", every argument is an
        // operand, even one starting with a dash.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            parsed.operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // Both "--level=7" and "--level 7" work; the name is the text before the first "=". A
        // repeated option keeps its last value.
        const auto equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const OptionSyntax* option = findOption(syntax, name);
        if (option == nullptr) {
            throw UsageError("unknown option " + name);
        }
        if (!option->takesValue) {
            if (equals != std::string::npos) {
                throw UsageError(name + " takes no value");
            }
            parsed.flags.insert(name);
        } else if (equals != std::string::npos) {
            parsed.values[name] = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            parsed.values[name] = args[++i];
        } else {
            throw UsageError(name + " needs a value");
        }
    }
    if (parsed.operands.size() != syntax.operands.size()) {
        std::string expected;
        for (const auto& operand : syntax.operands) {
            expected += " " + operand;
        }
        throw UsageError(parsed.operands.size() < syntax.operands.size() ? "missing arguments, expected:" + expected
                                                                       : "too many arguments, expected:" + expected);
    }
    return parsed;
}

} // namespace

std::optional<std::string> ParsedArgs::value(const std::string& option) const
{
    const auto it = values.find(option);
    return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
}

int runCommand(const CommandSyntax& syntax, const Args& args, const std::function<int(const ParsedArgs&)>& body)
{
    // The help check runs before parsing and matches "-h" anywhere, even after "--" or as an
    // option's value. For example, "backup --password-file -h" prints the usage.
    if (std::any_of(args.begin(), args.end(), isHelp)) {
        std::cout << syntax.usage;
        return kExitSuccess;
    }
    try {
        return body(parse(syntax, args));
    } catch (const UsageError& e) {
        printError(syntax.name + ": " + e.what());
        std::cerr << "\n" << syntax.usage;
        return kExitUsage;
    } catch (const std::exception& e) {
        printError(e.what());
        return kExitFailure;
    }
}

void printError(const std::string& message)
{
    std::cerr << "quor-backup: " << message << "\n";
}

void printWarning(const std::string& message)
{
    std::cerr << "quor-backup: warning: " << message << "\n";
}

} // namespace quor::cli
