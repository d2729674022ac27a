#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include <sys/types.h>

#include "quor/core/ProgramLayout.h"

namespace quor::test {

// Makes Quor/chrome a launcher script for the installed browser, headless and
// quiet, opening url with whatever arguments the tool passes. The script
// records the browser's pid, so the test can stop the browser and everything
// it started; the destructor does so at the latest.
class HeadlessBrowser
{
public:
    HeadlessBrowser(const core::ProgramLayout& layout, const std::string& url);
    ~HeadlessBrowser();
    HeadlessBrowser(const HeadlessBrowser&) = delete;
    HeadlessBrowser& operator=(const HeadlessBrowser&) = delete;
    HeadlessBrowser(HeadlessBrowser&&) = delete;
    HeadlessBrowser& operator=(HeadlessBrowser&&) = delete;

    static bool isInstalled();

    // The pid of the started browser, 0 when it did not start within timeout.
    pid_t waitUntilStarted(std::chrono::seconds timeout);

    // Asks the browser to quit and waits up to grace for it to write its
    // profile and end; then kills what is left of its session. Returns true
    // when it ended by itself.
    bool stop(std::chrono::seconds grace);

private:
    std::filesystem::path m_pidFile;
    pid_t m_pid = 0;
    pid_t m_session = 0;
};

} // namespace quor::test
