#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace quor::cli {

// One progress line on a terminal ("Backing up  45%  12.3 MiB of 27.0 MiB
// 5.1 MiB/s"), redrawn at most five times a second; silent when stderr is not
// a terminal, so logs and pipes stay clean.
class TerminalProgress
{
public:
    // One label per phase; each new total starts the next phase.
    explicit TerminalProgress(std::vector<std::string> phases);
    ~TerminalProgress();
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;
    TerminalProgress(TerminalProgress&&) = delete;
    TerminalProgress& operator=(TerminalProgress&&) = delete;

    void start(std::int64_t total);
    void update(std::int64_t done);
    // Ends the line, so that messages start on a fresh one.
    void finish();

private:
    void draw(std::int64_t done);

    using Clock = std::chrono::steady_clock;

    bool m_enabled;
    std::vector<std::string> m_phases;
    std::size_t m_phase = 0;
    bool m_phaseStarted = false;
    bool m_lineOpen = false;
    std::int64_t m_total = 0;
    Clock::time_point m_started;
    Clock::time_point m_lastDrawn;
};

} // namespace quor::cli
