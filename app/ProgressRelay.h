#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>

#include <QString>

class QObject;

namespace quor::app {

class ProgressDisplay;

// Carries progress from work beside the window to a display on the window's
// thread. Keeps only the newest report while the window has not shown the
// last one, and wakes the window for a report at most every few hundredths of
// a second: a fast engine reports tens of thousands of times a second, and
// each wake-up takes time from it. A start always goes through.
class ProgressRelay
{
public:
    // Reports are shown on the thread context lives in.
    explicit ProgressRelay(QObject* context);

    // From any thread: the display is restarted with this total, or shows
    // this report, at the window's next turn.
    void start(ProgressDisplay& display, std::int64_t totalBytes);
    void report(ProgressDisplay& display, const QString& file, std::int64_t doneBytes);

private:
    struct Report
    {
        QString file;
        std::int64_t doneBytes = 0;
    };

    void postLocked(bool urgent);
    void deliver();

    QObject* m_context;
    std::mutex m_mutex;
    ProgressDisplay* m_display = nullptr;
    std::optional<std::int64_t> m_start;
    std::optional<Report> m_report;
    bool m_posted = false;
    std::chrono::steady_clock::time_point m_lastPost;
};

} // namespace quor::app
