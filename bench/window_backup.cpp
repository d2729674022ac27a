// Backs up a folder the way the window does (progress handler pumping the
// event loop) and prints, as JSON, the longest gap between two event-loop
// iterations: what a user would feel as an unresponsive window.

#include "quor/archive/SevenZipArchive.h"
#include "quor/core/Backup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s PROFILE_DIR ARCHIVE LEVEL(0|3|5|7)\n", argv[0]);
        return 2;
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);

    using quor::archive::TCompressStrength;
    const int level = std::atoi(argv[3]);
    const TCompressStrength strength = level >= 7   ? TCompressStrength::MAXIMUM
                                       : level >= 5 ? TCompressStrength::NORMAL
                                       : level >= 3 ? TCompressStrength::FAST
                                                    : TCompressStrength::SAVE;

    QElapsedTimer clock;
    qint64 lastTick = 0;
    qint64 longestGap = 0;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
    });

    quor::archive::TSevenZip zip;
    zip.OnProgress = [&](quor::archive::TSevenZip&, const std::wstring&, std::int64_t, std::int64_t) {
        QCoreApplication::processEvents();
    };

    quor::core::BackupRequest request;
    request.profileDir = argv[1];
    request.archivePath = argv[2];
    request.strength = strength;
    clock.start();
    ticker.start();
    const auto outcome = quor::core::backupProfile(zip, request);
    ticker.stop();
    if (!outcome.succeeded()) {
        std::fprintf(stderr, "backup failed: %s\n", outcome.message().c_str());
        return 1;
    }
    std::printf("{\"max_gap_ms\": %.1f}\n", static_cast<double>(longestGap) / 1e6);
    return 0;
}
