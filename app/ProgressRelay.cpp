#include "ProgressRelay.h"

#include <QObject>

#include "ProgressDisplay.h"

namespace quor::app {

ProgressRelay::ProgressRelay(QObject* context)
    : m_context(context)
{}

void ProgressRelay::start(ProgressDisplay& display, std::int64_t totalBytes)
{
    const std::lock_guard lock(m_mutex);
    m_display = &display;
    m_start = totalBytes;
    m_report.reset(); // belongs to the run before
    postLocked();
}

void ProgressRelay::report(ProgressDisplay& display, const QString& file, std::int64_t doneBytes)
{
    const std::lock_guard lock(m_mutex);
    m_display = &display;
    m_report = Report{file, doneBytes};
    postLocked();
}

void ProgressRelay::postLocked()
{
    if (!m_posted) {
        m_posted = true;
        QMetaObject::invokeMethod(m_context, [this] { deliver(); }, Qt::QueuedConnection);
    }
}

void ProgressRelay::deliver()
{
    std::unique_lock lock(m_mutex);
    m_posted = false;
    ProgressDisplay* display = m_display;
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
