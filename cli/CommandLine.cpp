#include "CommandLine.h"

#include <algorithm>
#include <iostream>

namespace quor::cli {

namespace {

bool isHelp(const std::string& arg)
{
    return arg == "--help" || arg == "-h";
}

const OptionSpec* findOption(const CommandSpec& spec, const std::string& name)
{
    const auto it =
        std::find_if(spec.options.begin(), spec.options.end(), [&](const OptionSpec& o) { return o.name == name; });
    return it == spec.options.end() ? nullptr : &*it;
}

ParsedArgs parse(const CommandSpec& spec, const Args& args)
{
    ParsedArgs parsed;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            parsed.operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const auto equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const OptionSpec* option = findOption(spec, name);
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
    if (parsed.operands.size() != spec.operands.size()) {
        std::string expected;
        for (const auto& operand : spec.operands) {
            expected += " " + operand;
        }
        throw UsageError(parsed.operands.size() < spec.operands.size() ? "missing arguments, expected:" + expected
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

int runCommand(const CommandSpec& spec, const Args& args, const std::function<int(const ParsedArgs&)>& body)
{
    if (std::any_of(args.begin(), args.end(), isHelp)) {
        std::cout << spec.usage;
        return kExitSuccess;
    }
    try {
        return body(parse(spec, args));
    } catch (const UsageError& e) {
        printError(spec.name + ": " + e.what());
        std::cerr << "\n" << spec.usage;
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
