#pragma once

#include <filesystem>

namespace quor::core {

// The portable folder: the tool beside Quor/ (the browser) and Profile/.
class ProgramLayout
{
public:
    explicit ProgramLayout(std::filesystem::path programDir);

    // The folder of the running executable.
    static ProgramLayout fromRunningExecutable();

    const std::filesystem::path& programDir() const { return m_programDir; }

    std::filesystem::path profileDir() const { return m_programDir / "Profile"; }

    std::filesystem::path browserDir() const { return m_programDir / "Quor"; }

    std::filesystem::path browserExecutable() const { return browserDir() / "chrome"; }

    std::filesystem::path privacyFile() const { return browserDir() / "privacy.ini"; }

private:
    std::filesystem::path m_programDir;
};

} // namespace quor::core
