/*
 * Starts the browser detached with the launch switches and returns a message; a spawn failure
 * thrown as std::system_error becomes a failure outcome instead of escaping.
 */
#include <system_error>

#include "quor/core/Launch.h"
#include "quor/platform/Spawn.h"

namespace quor::core {

Outcome launchBrowser(const ProgramLayout& layout)
{
    try {
        platform::spawnDetached(std::filesystem::absolute(layout.browserExecutable()),
                                launchArguments(layout));
        return Outcome::success("Started " + layout.browserExecutable().string() + ".");
    } catch (const std::system_error& error) {
        return Outcome::failure(std::string(error.what()) + ".");
    }
}

} // namespace quor::core
