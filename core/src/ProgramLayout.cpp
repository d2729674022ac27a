/*
 * Anchors the program's paths on one folder. fromRunningExecutable finds that folder through the
 * running process's /proc/self/exe link and throws std::system_error when the link cannot be read.
 */
#include "quor/core/ProgramLayout.h"

#include <system_error>
#include <utility>

namespace quor::core {

ProgramLayout::ProgramLayout(std::filesystem::path programDir)
    : m_programDir(std::move(programDir))
{
}

ProgramLayout ProgramLayout::fromRunningExecutable()
{
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        throw std::system_error(ec, "Cannot find the folder of the running program");
    }
    return ProgramLayout(exe.parent_path());
}

} // namespace quor::core
