#pragma once

#include <cstdint>

#include <QElapsedTimer>
#include <QString>

class QLabel;
class QProgressBar;

namespace quor::app {

// How far byte counts are shifted right so that a total fits the bar's int
// range (totals of 2 GiB and more).
int progressShift(std::int64_t totalBytes);

// A byte count as a bar value: shifted, never negative, never above INT_MAX.
int scaledProgress(std::int64_t bytes, int shift);

// A progress bar and the status line under it: the current file, bytes done
// of the total and the rate. Updates the screen a few times a second only,
// however often the work reports.
class ProgressDisplay
{
public:
    ProgressDisplay(QProgressBar* bar, QLabel* status);

    void start(std::int64_t totalBytes);
    void report(const QString& file, std::int64_t doneBytes);
    void fill();

private:
    QProgressBar* m_bar;
    QLabel* m_status;
    std::int64_t m_total = 0;
    int m_shift = 0;
    QElapsedTimer m_sinceStart;
    QElapsedTimer m_sinceShown;
};

} // namespace quor::app
