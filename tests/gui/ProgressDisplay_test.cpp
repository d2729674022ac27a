/*
 * Checks how 64-bit byte totals are fitted into a QProgressBar's int range, and the display that
 * uses that fitting. progressShift picks a shift for a total and scaledProgress applies it, so
 * each case computes the shift once from the total and scales every later value with that same
 * shift.
 */
#include <climits>
#include <cstdint>

#include <QLabel>
#include <QProgressBar>

#include <gtest/gtest.h>

#include "ProgressDisplay.h"

namespace {

constexpr std::int64_t kGiB = std::int64_t{1} << 30;

struct TotalCase
{
    const char* name;
    std::int64_t total;
};

class ProgressScale : public ::testing::TestWithParam<TotalCase>
{};

TEST_P(ProgressScale, FitsTheBarAndKeepsItsOrder)
{
    const std::int64_t total = GetParam().total;
    const int shift = quor::app::progressShift(total);
    const int full = quor::app::scaledProgress(total, shift);
    if (total <= INT_MAX) {
        EXPECT_EQ(full, total);
    } else {
        // INT_MAX / 2 is 1,073,741,823, so a scaled total must still use more than half of the
        // bar's range.
        EXPECT_GT(full, INT_MAX / 2) << "no more precision lost than needed";
    }
    EXPECT_LE(quor::app::scaledProgress(total / 2, shift), full);
    // Negative progress is clamped to zero.
    EXPECT_EQ(quor::app::scaledProgress(-5, shift), 0);
}

// 2 * kGiB is 2^31, one more than INT_MAX, so "exactly_2GiB" is the smallest total that cannot be
// shown unscaled, while "just_below_2GiB" still fits exactly.
INSTANTIATE_TEST_SUITE_P(Table,
                         ProgressScale,
                         ::testing::Values(TotalCase{"empty", 0},
                                           TotalCase{"small", 12345},
                                           TotalCase{"just_below_2GiB", 2 * kGiB - 1},
                                           TotalCase{"exactly_2GiB", 2 * kGiB},
                                           TotalCase{"five_GiB", 5 * kGiB},
                                           TotalCase{"huge", INT64_MAX}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ProgressDisplay, LargeTotalsNeverOverflowTheBar)
{
    QProgressBar bar;
    QLabel status;
    quor::app::ProgressDisplay display(&bar, &status);
    // 5 GiB is above INT_MAX, so the display has to scale the total before it sets the maximum.
    display.start(5 * kGiB);
    // A positive maximum shows that the large total did not wrap to a negative int.
    EXPECT_GT(bar.maximum(), 0);
    display.report("Default/History", 6 * kGiB); // past the total: a full bar
    EXPECT_EQ(bar.value(), bar.maximum());
    EXPECT_FALSE(status.text().isEmpty());
    display.start(0);
    display.report({}, 0);
    EXPECT_EQ(bar.value(), 0);
    EXPECT_GT(bar.maximum(), bar.minimum())
        << "an empty total must not turn the bar into a busy indicator";
}

} // namespace
