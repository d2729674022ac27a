// Backs up a folder the way the window does: the window's progress display,
// the event loop pumped from the progress handler, the shared core routine.
// Prints one JSON line: the longest gap between two event-loop iterations
// (what a user would feel as an unresponsive window) and the stage of the
// backup it fell in, how many progress reports came from another thread than
// the window's, and the time of the write and of the test of the archive.

#include "ProgressDisplay.h"
#include "quor/archive/SevenZipArchive.h"
#include "quor/core/Backup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QThread>
#include <QTimer>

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
        m_ticker.setInterval(0);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] { tick(); });
        m_clock.start();
        m_ticker.start();
    }

    void enter(const char* stage) { m_stage = stage; }

    qint64 now() const { return m_clock.nsecsElapsed(); }

    void print(long foreignThreadReports, qint64 verifyStart, qint64 end) const
    {
        std::printf("{\"max_gap_ms\": %.1f, \"max_gap_stage\": \"%s\", \"foreign_thread_reports\": %ld, "
                    "\"write_s\": %.3f, \"verify_s\": %.3f}\n",
                    static_cast<double>(m_longestGap) / 1e6,
                    m_longestGapStage,
                    foreignThreadReports,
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
    const char* m_stage = "starting";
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
    int phase = 0;
    qint64 verifyStart = 0;
    long foreignThreadReports = 0;
    quor::archive::TSevenZip zip;
    zip.OnPreProgress = [&](quor::archive::TSevenZip&, std::int64_t total) {
        if (++phase == 2) {
            verifyStart = watch.now();
        }
        watch.enter(phase == 1 ? "packing" : "testing");
        display.start(total);
    };
    zip.OnProgress = [&](quor::archive::TSevenZip&, const std::wstring& file, std::int64_t done, std::int64_t) {
        if (QThread::currentThread() != app.thread()) {
            ++foreignThreadReports;
        }
        if (done >= display.total()) {
            watch.enter(phase == 1 ? "finishing the archive" : "putting the archive in place");
        }
        display.report(QString::fromStdWString(file), done);
        QCoreApplication::processEvents();
    };

    quor::core::BackupRequest request;
    request.profileDir = argv[1];
    request.archivePath = argv[2];
    request.strength = strength;
    QCoreApplication::processEvents(); // the window shows its busy state first
    watch.enter("scanning the profile");
    const auto outcome = quor::core::backupProfile(zip, request);
    QCoreApplication::processEvents(); // and the pause up to the end counts too
    const qint64 end = watch.now();
    if (!outcome.succeeded()) {
        std::fprintf(stderr, "backup failed: %s\n", outcome.message().c_str());
        return 1;
    }
    watch.print(foreignThreadReports, verifyStart != 0 ? verifyStart : end, end);
    return 0;
}
