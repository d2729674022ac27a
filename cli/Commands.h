#pragma once

// The subcommands of quor-backup. Each takes the arguments after its name,
// prints its own errors to stderr and returns the process exit code: 0 only
// on success.

#include <string>
#include <vector>

namespace quor::cli {

using Args = std::vector<std::string>;

int runBackupCommand(const Args& args);
int runRestoreCommand(const Args& args);
int runListCommand(const Args& args);
int runTestCommand(const Args& args);
int runImportCommand(const Args& args);
int runLaunchCommand(const Args& args);

} // namespace quor::cli
