// Backs up a folder the way the window does: the window's progress display,
// the event loop pumped from the progress handler, the shared core routine.
// Prints one JSON line: the longest gap between two event-loop iterations
// (what a user would feel as an unresponsive window), how many progress
// reports came from another thread than the window's, and the time of the
// write and of the test of the written archive.

#include "ProgressDisplay.h"
#include "quor/archive/SevenZipArchive.h"
#include "quor/core/Backup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QThread>
#include <QTimer>

#include <algorithm>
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

    QElapsedTimer clock;
    qint64 lastTick = 0;
    qint64 longestGap = 0;
    qint64 longestGapStart = 0;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (now - lastTick > longestGap) {
            longestGap = now - lastTick;
            longestGapStart = lastTick;
        }
        lastTick = now;
    });

    // The backup's second phase, the test of the written archive, starts
    // with the second total announced.
    int phases = 0;
    qint64 verifyStart = 0;
    long foreignThreadReports = 0;
    quor::archive::TSevenZip zip;
    zip.OnPreProgress = [&](quor::archive::TSevenZip&, std::int64_t total) {
        if (++phases == 2) {
            verifyStart = clock.nsecsElapsed();
        }
        display.start(total);
    };
    zip.OnProgress = [&](quor::archive::TSevenZip&, const std::wstring& file, std::int64_t done, std::int64_t) {
        if (QThread::currentThread() != app.thread()) {
            ++foreignThreadReports;
        }
        display.report(QString::fromStdWString(file), done);
        QCoreApplication::processEvents();
    };

    quor::core::BackupRequest request;
    request.profileDir = argv[1];
    request.archivePath = argv[2];
    request.strength = strength;
    clock.start();
    ticker.start();
    QCoreApplication::processEvents(); // the window shows its busy state first
    const auto outcome = quor::core::backupProfile(zip, request);
    QCoreApplication::processEvents(); // and the gap up to the end counts too
    const qint64 end = clock.nsecsElapsed();
    ticker.stop();
    if (!outcome.succeeded()) {
        std::fprintf(stderr, "backup failed: %s\n", outcome.message().c_str());
        return 1;
    }
    if (verifyStart == 0) {
        verifyStart = end;
    }
    std::printf("{\"max_gap_ms\": %.1f, \"max_gap_at_s\": %.3f, \"foreign_thread_reports\": %ld, "
                "\"write_s\": %.3f, \"verify_s\": %.3f}\n",
                static_cast<double>(longestGap) / 1e6,
                seconds(longestGapStart),
                foreignThreadReports,
                seconds(verifyStart),
                seconds(end - verifyStart));
    return 0;
}
