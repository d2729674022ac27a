/*
 * Tests runBesideTheWindow and callOnThreadOf. runBesideTheWindow runs work off the calling thread
 * while the caller's event loop keeps turning, and returns the work's result or rethrows its
 * exception. callOnThreadOf runs a call on an object's thread from inside that work and carries
 * its exceptions back. ProgressRelayTest has a worker call ProgressRelay's start and report, then
 * checks what the bar and label show after one processEvents on the test thread: only the newest
 * report of the newest run, applied in one update.
 */
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include "BesideTheWindow.h"
#include "ProgressDisplay.h"
#include "ProgressRelay.h"

namespace {

using quor::app::callOnThreadOf;
using quor::app::runBesideTheWindow;

TEST(BesideTheWindow, EventsRunWhileTheWorkWaitsForThem)
{
    // The work ends only once a timer of the window's thread has fired: it
    // would wait for ever if the event loop stood still while it ran.
    std::atomic<bool> timerFired = false;
    // This is a 20 ms single shot on the test thread. The work polls for it at most 500 × 10 ms =
    // 5 s, so a stalled loop fails by returning false rather than hanging.
    QTimer::singleShot(20, [&] { timerFired = true; });
    const bool sawTheTimer = runBesideTheWindow([&] {
        for (int i = 0; i < 500 && !timerFired; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return timerFired.load();
    });
    EXPECT_TRUE(sawTheTimer);
}

TEST(BesideTheWindow, RunsTheWorkOffTheWindowThreadAndReturnsItsResult)
{
    const auto* windowThread = QThread::currentThread();
    const auto result = runBesideTheWindow([&] {
        // The string is built on the thread that runs the work, so the result tells which thread
        // that was.
        return std::string(QThread::currentThread() == windowThread ? "window thread" : "its own");
    });
    EXPECT_EQ(result, "its own");
}

TEST(BesideTheWindow, RethrowsWhatTheWorkThrew)
{
    // The declared int return type lets the call compile. The runtime_error must reach the caller
    // with its type intact.
    EXPECT_THROW(runBesideTheWindow([]() -> int { throw std::runtime_error("disk gone"); }),
                 std::runtime_error);
}

TEST(BesideTheWindow, AsksOnTheWindowThreadAndCarriesTheAnswerAndFailuresBack)
{
    QObject window;
    const auto* windowThread = QThread::currentThread();
    const auto askedOn = runBesideTheWindow([&] {
        const QThread* thread = nullptr;
        // Records the thread the call ran on. The check below proves it was the window's thread,
        // not the worker.
        callOnThreadOf(&window, [&] { thread = QThread::currentThread(); });
        return thread;
    });
    EXPECT_EQ(askedOn, windowThread);

    const bool failureCameBack = runBesideTheWindow([&] {
        try {
            // An exception thrown on the window thread must surface in the worker as the same
            // type.
            callOnThreadOf(&window, [] { throw std::runtime_error("no dialog"); });
        } catch (const std::runtime_error&) {
            return true;
        }
        return false;
    });
    EXPECT_TRUE(failureCameBack);
}

// The window's thread is busy while a worker reports: what it shows on its
// next turn is what a user would see.
class ProgressRelayTest : public ::testing::Test
{
protected:
    template <typename Reports>
    void reportFromAWorkerThenTakeATurn(Reports reports)
    {
        // Joining before processEvents means every report is queued before the window thread takes
        // its turn.
        std::thread worker(reports);
        worker.join();
        QCoreApplication::processEvents();
    }

    QObject window;
    QProgressBar bar;
    QLabel status;
    quor::app::ProgressDisplay display{&bar, &status};
    quor::app::ProgressRelay relay{&window};
};

TEST_F(ProgressRelayTest, ShowsTheNewestReportOfARun)
{
    reportFromAWorkerThenTakeATurn([&] {
        relay.start(display, 1000);
        relay.report(display, "first", 10);
        relay.report(display, "Default/History", 700);
    });

    EXPECT_EQ(bar.maximum(), 1000);
    EXPECT_EQ(bar.value(), 700);
    EXPECT_EQ(status.toolTip().toStdString(), "Default/History");
}

// A start of 400 after a full report of 1000 must reset the bar to 0 of 400 and not show the old
// value.
TEST_F(ProgressRelayTest, ANewRunDropsTheReportOfTheRunBefore)
{
    reportFromAWorkerThenTakeATurn([&] {
        relay.start(display, 1000);
        relay.report(display, "packed", 1000);
        relay.start(display, 400); // the test of the archive begins
    });

    EXPECT_EQ(bar.maximum(), 400);
    EXPECT_EQ(bar.value(), 0);
}

TEST_F(ProgressRelayTest, AFloodOfReportsIsOneRepaint)
{
    int repaints = 0;
    // Counts value changes of the bar to prove that 100000 reports become a single update.
    QObject::connect(&bar, &QProgressBar::valueChanged, [&] { ++repaints; });

    reportFromAWorkerThenTakeATurn([&] {
        relay.start(display, 100000);
        for (int i = 1; i <= 100000; ++i) {
            relay.report(display, "Cache/f", i);
        }
    });

    EXPECT_EQ(repaints, 2) << "the start's reset and the newest report";
    EXPECT_EQ(bar.value(), 100000);
}

} // namespace
