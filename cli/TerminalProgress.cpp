/*
 * Draws one progress line on stderr that overwrites itself, for a sequence of labelled phases.
 * start opens a phase with its byte total, update redraws at most every 200 ms or once the total
 * is reached, and finish ends the line with a newline. A later start first draws the previous
 * phase as complete, closes its line, then moves to the next label.
 */
#include "TerminalProgress.h"

#include "quor/core/ByteCount.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <utility>

namespace quor::cli {

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(200);

std::uint64_t bytes(std::int64_t n)
{
    // Negative counts show as zero instead of wrapping to a huge unsigned value.
    return static_cast<std::uint64_t>(std::max<std::int64_t>(n, 0));
}

} // namespace

TerminalProgress::TerminalProgress(std::vector<std::string> phases)
    : m_enabled(::isatty(STDERR_FILENO) == 1)
    , m_phases(std::move(phases))
{
}

TerminalProgress::~TerminalProgress()
{
    finish();
}

void TerminalProgress::start(std::int64_t total)
{
    if (m_phaseStarted) {
        if (m_lineOpen) {
            draw(m_total);
            finish();
        }
        // The phase index stops at the last label, so extra starts reuse it.
        m_phase = std::min(m_phase + 1, m_phases.size() - 1);
    }
    m_phaseStarted = true;
    m_total = total;
    m_started = Clock::now();
    // A zero time point lies far in the past, so the first update of each phase always draws.
    m_lastDrawn = {};
}

void TerminalProgress::update(std::int64_t done)
{
    const auto now = Clock::now();
    if (m_enabled && (now - m_lastDrawn >= kRedrawInterval || done >= m_total)) {
        m_lastDrawn = now;
        draw(done);
    }
}

void TerminalProgress::draw(std::int64_t done)
{
    if (!m_enabled) {
        return;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - m_started).count();
    // Integer percent, capped at 100 and zero for a zero total: 300 done of 1200 gives 25.
    const int percent = m_total > 0 ? static_cast<int>(std::min<std::int64_t>(done * 100 / m_total, 100)) : 0;
    // Within the first tenth of a second the rate stays 0, since dividing by a tiny elapsed time
    // gives a meaningless figure.
    const auto rate = seconds > 0.1 ? static_cast<std::uint64_t>(static_cast<double>(bytes(done)) / seconds) : 0;
    const std::string line = m_phases[m_phase] + "  " + std::to_string(percent) + "%  " +
                             core::formatBytes(bytes(done)) + " of " + core::formatBytes(bytes(m_total)) + "  " +
                             core::formatBytes(rate) + "/s";
    // "\r" and trailing spaces overwrite a longer earlier line; "\33[K" would too, but not on every terminal.
    std::fprintf(stderr, "\r%-72s", line.c_str());
    std::fflush(stderr);
    m_lineOpen = true;
}

void TerminalProgress::finish()
{
    if (m_lineOpen) {
        std::fputc('\n', stderr);
        m_lineOpen = false;
    }
}

} // namespace quor::cli
