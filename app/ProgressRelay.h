#pragma once

#include <cstdint>
#include <mutex>
#include <optional>

#include <QString>

class QObject;

namespace quor::app {

class ProgressDisplay;

// Carries progress from work beside the window to a display on the window's
// thread. Keeps only the newest report while the window has not shown the
// last one, so a fast engine never floods the event queue.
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

    void postLocked();
    void deliver();

    QObject* m_context;
    std::mutex m_mutex;
    ProgressDisplay* m_display = nullptr;
    std::optional<std::int64_t> m_start;
    std::optional<Report> m_report;
    bool m_posted = false;
};

} // namespace quor::app
