/*
 * Fits 64-bit byte counts into a QProgressBar's int range by shifting them right, and draws
 * progress on a bar and its status label no more than every 200 ms. start fixes the total, the
 * shift and the bar's range and resets both timers. report draws the file, bytes done of the total
 * and the average rate. fill sets the bar to its maximum. report uses the total and shift from the
 * last start, so start comes first in each run.
 */
#include "ProgressDisplay.h"

#include <algorithm>
#include <limits>

#include <QLabel>
#include <QProgressBar>

#include "quor/core/ByteCount.h"

namespace quor::app {

namespace {

constexpr std::int64_t kBarLimit = std::numeric_limits<int>::max();
constexpr qint64 kRedrawIntervalMs = 200;

QString bytesText(std::int64_t bytes)
{
    // Negative counts are shown as zero, because formatBytes takes an unsigned value.
    return QString::fromStdString(
        core::formatBytes(static_cast<std::uint64_t>(std::max<std::int64_t>(bytes, 0))));
}

} // namespace

// Finds the smallest shift that brings the total under INT_MAX. For 5 GiB (5,368,709,120 bytes), a
// shift of 1 gives 2,684,354,560, which is still too big, and a shift of 2 gives 1,342,177,280, so
// the result is 2. Totals at or below INT_MAX, including negative ones, get a shift of 0.
int progressShift(std::int64_t totalBytes)
{
    int shift = 0;
    while ((totalBytes >> shift) > kBarLimit) {
        ++shift;
    }
    return shift;
}

int scaledProgress(std::int64_t bytes, int shift)
{
    // The clamp covers a negative count and a count so far past the total that it overflows int
    // after shifting.
    return static_cast<int>(std::clamp<std::int64_t>(bytes >> shift, 0, kBarLimit));
}

ProgressDisplay::ProgressDisplay(QProgressBar* bar, QLabel* status)
    : m_bar(bar)
    , m_status(status)
{}

void ProgressDisplay::start(std::int64_t totalBytes)
{
    m_total = std::max<std::int64_t>(totalBytes, 0);
    m_shift = progressShift(m_total);
    // An empty total still gets a range: a 0..0 bar would show "busy" forever.
    m_bar->setRange(0, std::max(scaledProgress(m_total, m_shift), 1));
    m_bar->setValue(0);
    m_status->clear();
    m_sinceStart.start();
    m_sinceShown.invalidate();
}

void ProgressDisplay::report(const QString& file, std::int64_t doneBytes)
{
    // start invalidates this timer, so the first report after a start always draws; later reports
    // are dropped until 200 ms have passed.
    if (m_sinceShown.isValid() && m_sinceShown.elapsed() < kRedrawIntervalMs) {
        return;
    }
    m_sinceShown.start();
    // Capping at the maximum keeps the bar full, rather than out of range, when the bytes done
    // exceed the start total.
    m_bar->setValue(std::min(scaledProgress(doneBytes, m_shift), m_bar->maximum()));
    // The rate is the average since start. A floor of 1 ms avoids division by zero, and without a
    // start the time counts as 1 ms. For example, 50,000,000 bytes after 2,000 ms gives 25,000,000
    // bytes per second.
    const qint64 ms = m_sinceStart.isValid() ? std::max<qint64>(m_sinceStart.elapsed(), 1) : 1;
    const auto rate =
        static_cast<std::int64_t>(static_cast<double>(std::max<std::int64_t>(doneBytes, 0)) *
                                  1000.0 / static_cast<double>(ms));
    const QString text = QObject::tr("%1 of %2, %3/s")
                             .arg(bytesText(doneBytes), bytesText(m_total), bytesText(rate));
    const QString shown = file.isEmpty() ? text : file + QStringLiteral("  ") + text;
    // Eliding in the middle keeps the start of the file name and the byte counts at the end, and
    // the tooltip keeps the full name.
    m_status->setText(
        m_status->fontMetrics().elidedText(shown, Qt::ElideMiddle, std::max(m_status->width(), 1)));
    m_status->setToolTip(file);
}

void ProgressDisplay::fill()
{
    m_bar->setValue(m_bar->maximum());
}

} // namespace quor::app
