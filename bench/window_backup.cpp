// Backs up a folder the way the window does: the shared core routine beside
// the event loop, its progress relayed to the window's progress display.
// Prints one JSON line: the longest gap between two event-loop iterations
// (what a user would feel as an unresponsive window) and the stage of the
// backup it fell in, how many reports the display was handed, and the time of
// the write and of the test of the archive.

#include "BesideTheWindow.h"
#include "ProgressDisplay.h"
#include "ProgressRelay.h"
#include "quor/archive/SevenZipArchive.h"
#include "quor/core/Backup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <map>
#include <optional>
#include <string>

namespace {

std::optional<quor::archive::TCompressStrength> strengthOf(const std::string& level)
{
    using enum quor::archive::TCompressStrength;
    static const std::map<std::string, quor::archive::TCompressStrength> kLevels{
        {"0", SAVE}, {"3", FAST}, {"5", NORMAL}, {"7", MAXIMUM}, {"9", ULTRA}};
    const auto it = kLevels.find(level);
    return it == kLevels.end() ? std::nullopt : std::optional(it->second);
}

constexpr int kTickMs = 5;

double seconds(qint64 nanoseconds)
{
    return static_cast<double>(nanoseconds) / 1e9;
}

// Times the iterations of the event loop and remembers the longest pause
// between two, with the stage the backup was in when it began.
class EventLoopWatch
{
public:
    EventLoopWatch()
    {
        // A zero interval would keep the window's thread busy, taking a core
        // from the engine that a real, idle window leaves it.
        m_ticker.setInterval(kTickMs);
        m_ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] { tick(); });
        m_clock.start();
        m_ticker.start();
    }

    // From any thread.
    void enter(const char* stage) { m_stage = stage; }

    qint64 now() const { return m_clock.nsecsElapsed(); }

    void print(long progressReports, qint64 verifyStart, qint64 end) const
    {
        std::printf("{\"max_gap_ms\": %.1f, \"max_gap_stage\": \"%s\", \"progress_reports\": %ld, "
                    "\"write_s\": %.3f, \"verify_s\": %.3f}\n",
                    static_cast<double>(m_longestGap) / 1e6,
                    m_longestGapStage,
                    progressReports,
                    seconds(verifyStart),
                    seconds(end - verifyStart));
    }

private:
    void tick()
    {
        const qint64 at = now();
        if (at - m_lastTick > m_longestGap) {
            m_longestGap = at - m_lastTick;
            m_longestGapStage = m_stageAtLastTick;
        }
        m_lastTick = at;
        m_stageAtLastTick = m_stage;
    }

    QElapsedTimer m_clock;
    QTimer m_ticker;
    std::atomic<const char*> m_stage = "starting";
    const char* m_stageAtLastTick = "starting";
    const char* m_longestGapStage = "";
    qint64 m_lastTick = 0;
    qint64 m_longestGap = 0;
};

} // namespace

int main(int argc, char** argv)
{
    const auto strength = argc == 4 ? strengthOf(argv[3]) : std::nullopt;
    if (!strength) {
        std::fprintf(stderr, "usage: %s PROFILE_DIR ARCHIVE LEVEL(0|3|5|7|9)\n", argv[0]);
        return 2;
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);

    QProgressBar bar;
    QLabel status;
    quor::app::ProgressDisplay display(&bar, &status);
    EventLoopWatch watch;

    // Two totals are announced: the data to pack, then the archive's test.
    // Both handlers run beside the event loop, as the window's do; what they
    // count is read once that work has been joined.
    quor::app::ProgressRelay relay(&app);
    int phase = 0;
    qint64 verifyStart = 0;
    long progressReports = 0;
    std::int64_t total = 0;
    quor::archive::TSevenZip zip;
    zip.OnPreProgress = [&](quor::archive::TSevenZip&, std::int64_t announced) {
        if (++phase == 2) {
            verifyStart = watch.now();
        }
        total = announced;
        watch.enter(phase == 1 ? "packing" : "testing");
        relay.start(display, announced);
    };
    zip.OnProgress = [&](quor::archive::TSevenZip&, const std::wstring& file, std::int64_t done, std::int64_t) {
        if (done >= total) {
            watch.enter(phase == 1 ? "finishing the archive" : "putting the archive in place");
        }
        ++progressReports;
        relay.report(display, QString::fromStdWString(file), done);
    };

    quor::core::BackupRequest request;
    request.profileDir = argv[1];
    request.archivePath = argv[2];
    request.strength = strength;
    QCoreApplication::processEvents(); // the window shows its busy state first
    watch.enter("scanning the profile");
    const auto outcome = quor::app::runBesideTheWindow([&] { return quor::core::backupProfile(zip, request); });
    QCoreApplication::processEvents(); // and the pause up to the end counts too
    const qint64 end = watch.now();
    if (!outcome.succeeded()) {
        std::fprintf(stderr, "backup failed: %s\n", outcome.message().c_str());
        return 1;
    }
    watch.print(progressReports, verifyStart != 0 ? verifyStart : end, end);
    return 0;
}
