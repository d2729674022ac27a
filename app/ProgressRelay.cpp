/*
 * Passes progress from a worker thread to a ProgressDisplay on the thread of the context object.
 * start and report store their values under the mutex and post at most one queued call to deliver.
 * While that call is pending, newer values overwrite the stored ones. deliver takes both values
 * out and applies the start before the report, so a report always uses the shift of its own run.
 */
#include "ProgressRelay.h"

#include <QObject>

#include "ProgressDisplay.h"

namespace quor::app {

namespace {

// Well below what an eye tells apart, and the display redraws less often still.
constexpr std::chrono::milliseconds kReportInterval{40};

} // namespace

ProgressRelay::ProgressRelay(QObject* context)
    : m_context(context)
{}

void ProgressRelay::start(ProgressDisplay& display, std::int64_t totalBytes)
{
    const std::lock_guard lock(m_mutex);
    m_display = &display;
    m_start = totalBytes;
    // Dropping the older report keeps a pending report from the last run from being drawn after
    // the restart.
    m_report.reset(); // belongs to the run before
    postLocked(true);
}

void ProgressRelay::report(ProgressDisplay& display, const QString& file, std::int64_t doneBytes)
{
    const std::lock_guard lock(m_mutex);
    m_display = &display;
    m_report = Report{file, doneBytes};
    postLocked(false);
}

void ProgressRelay::postLocked(bool urgent)
{
    const auto now = std::chrono::steady_clock::now();
    // A start skips the 40 ms wait but not a pending post; that post's deliver will still pick up
    // m_start.
    if (!m_posted && (urgent || now - m_lastPost >= kReportInterval)) {
        m_posted = true;
        m_lastPost = now;
        // The lambda captures this, so the relay must outlive every queued call it has posted.
        QMetaObject::invokeMethod(m_context, [this] { deliver(); }, Qt::QueuedConnection);
    }
}

void ProgressRelay::deliver()
{
    // Clearing m_posted first lets the next start or report post again.
    std::unique_lock lock(m_mutex);
    m_posted = false;
    ProgressDisplay* display = m_display;
    // Emptying both slots means the next delivery carries only newer values. The lock is released
    // before the display is called, so a slow redraw does not block the worker.
    const auto start = std::exchange(m_start, std::nullopt);
    const auto report = std::exchange(m_report, std::nullopt);
    lock.unlock();
    if (start) {
        display->start(*start);
    }
    if (report) {
        display->report(report->file, report->doneBytes);
    }
}

} // namespace quor::app
