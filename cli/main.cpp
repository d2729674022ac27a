/*
 * Entry point of the command-line tool. With no arguments it prints usage to stderr and exits with
 * the usage code; with a help word it prints usage to stdout and succeeds. Otherwise it looks up
 * the first argument as a command name, hands the remaining arguments to that command's function
 * and returns its result as the exit code. An unknown name gets an error and the usage text.
 */
#include "CommandLine.h"
#include "Commands.h"

#include <iostream>
#include <map>

namespace {

constexpr const char* kUsage = "Usage: quor-backup COMMAND [ARGUMENTS]\n"
                               "\n"
                               "Backs up, restores and checks the portable browser profile.\n"
                               "\n"
                               "Commands:\n"
                               "  backup PROFILE_DIR ARCHIVE          pack the profile into a 7z archive\n"
                               "  restore ARCHIVE PROFILE_DIR         replace the profile with the archive's contents\n"
                               "  list ARCHIVE                        show the archive's items\n"
                               "  test ARCHIVE                        check every item of the archive\n"
                               "  import chrome|chromium PROFILE_DIR  copy data of an installed browser\n"
                               "  launch                              start the browser\n"
                               "\n"
                               "Run 'quor-backup COMMAND --help' for a command's options. Exit code: 0 on\n"
                               "success, 1 on failure, 2 for bad arguments, 130 when cancelled with Ctrl-C.\n";

} // namespace

int main(int argc, char** argv)
{
    using namespace quor::cli;
    // argv[0] is the program's own name, so the arguments start at argv + 1.
    const Args args(argv + 1, argv + argc); // NOLINT(cppcoreguidelines-pro-bounds-pointer-arithmetic)
    if (args.empty()) {
        std::cerr << kUsage;
        return kExitUsage;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        std::cout << kUsage;
        return kExitSuccess;
    }
    // Command names map to their handler functions; the static map is built once, on the first
    // call that reaches this point.
    static const std::map<std::string, int (*)(const Args&)> kCommands{
        {"backup", runBackupCommand},
        {"restore", runRestoreCommand},
        {"list", runListCommand},
        {"test", runTestCommand},
        {"import", runImportCommand},
        {"launch", runLaunchCommand},
    };
    const auto command = kCommands.find(args[0]);
    if (command == kCommands.end()) {
        printError("unknown command \"" + args[0] + "\"");
        std::cerr << "\n" << kUsage;
        return kExitUsage;
    }
    // The command sees only its own arguments, without its name: "backup a b" passes {a, b}.
    return command->second(Args(args.begin() + 1, args.end()));
}
