/*
 * Checks that a backup or restore that runs out of room fails with the system's "No space left on
 * device" message and leaves both the small file system and the profile as they were. Each row
 * gets a small file system of the given size and seeds it with an older archive (backup) or a
 * current profile (restore). It snapshots both trees, optionally fills the disk at the first
 * progress report, runs the operation, then removes the filler and compares the snapshots. Rows
 * vary the disk size, volume splitting, and whether the 12 MiB of data alone overflows the disk.
 */
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "FaultFixture.h"

namespace fs = std::filesystem;
using quor::archive::TSevenZip;
using namespace quor::test;

namespace {

// Fills a file system up to a little below full, the way another program
// writing at the same time would.
void fillUp(const fs::path& folder)
{
    struct statvfs st
    {};

    ASSERT_EQ(::statvfs(folder.c_str(), &st), 0);
    // Bytes free to unprivileged writers: available blocks times the fragment size.
    const auto free = static_cast<off_t>(st.f_bavail * st.f_frsize);
    const int fd =
        ::open((folder / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    // Leaves 64 KiB (65536 bytes) free, so the disk is nearly but not wholly full when the run
    // continues.
    EXPECT_EQ(::posix_fallocate(fd, 0, free - (64 << 10)), 0);
    ::close(fd);
}

struct DiskFullCase
{
    const char* name;
    bool restore; // else a backup
    const char* diskSize;
    std::int64_t volumeSize;
    bool fillDuringTheRun; // else the data alone outgrows the disk
};

// The archive's folder (backup) or the profile's (restore) lies on a small
// file system that runs out of room in the middle of the run.
class DiskFull : public ProfileRoads, public ::testing::WithParamInterface<DiskFullCase>
{
protected:
    void SetUp() override
    {
        ProfileRoads::SetUp();
        // 12 MiB of incompressible bytes cannot shrink to fit the 8m rows, so those overflow
        // without any filler.
        writeFile(profile / "Default" / "History", incompressibleBytes(12U << 20U));
        writeFile(profile / "Local State", "{}");
    }

    fs::path small = dir / "small";
};

TEST_P(DiskFull, FailsClearlyAndChangesNothing)
{
    const DiskFullCase& row = GetParam();
    const SmallFileSystem fileSystem(small, row.diskSize);
    if (!fileSystem.available()) {
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    }
    // A restore reads its archive from out, off the small disk, and writes into small/Profile; a
    // backup writes its archive onto the small disk, over the older archive seeded next.
    const fs::path archive = row.restore ? out / "b.7z" : small / "b.7z";
    const fs::path current = small / "Profile";
    if (row.restore) {
        backupOrFail(archive);
        writeFile(current / "Default" / "History", "what the user has now");
    } else {
        writeFile(small / "b.7z.001", "the older archive's first volume");
        writeFile(small / "b.7z", "the older archive");
    }
    const auto smallBefore = snapshotTree(small);
    const auto profileBefore = snapshotTree(profile);
    if (row.fillDuringTheRun) {
        // The mutable filled flag makes fillUp run only on the first progress report; later
        // reports do nothing.
        zip.OnProgress = [&, filled = false](
                             TSevenZip&, const std::wstring&, std::int64_t, std::int64_t) mutable {
            if (!std::exchange(filled, true)) {
                fillUp(small);
            }
        };
    }

    const auto outcome =
        row.restore ? restore(archive, current)
                    : backup(archive, quor::archive::TCompressStrength::SAVE, L"", row.volumeSize);

    EXPECT_FALSE(outcome.succeeded());
    EXPECT_TRUE(contains(outcome.message(), "No space left on device")) << outcome.message();
    if (row.restore) {
        EXPECT_TRUE(contains(outcome.message(), "The profile was not changed."))
            << outcome.message();
    }
    // The filler is removed before comparing because it was not there when smallBefore was taken.
    fs::remove(small / "filler");
    EXPECT_EQ(describeDifference(smallBefore, snapshotTree(small)), "");
    EXPECT_EQ(describeDifference(profileBefore, snapshotTree(profile)), "");
}

INSTANTIATE_TEST_SUITE_P(
    Table,
    DiskFull,
    ::testing::Values(DiskFullCase{"backup_outgrows_the_disk", false, "8m", 0, false},
                      DiskFullCase{"backup_volumes_outgrow_the_disk", false, "8m", 3 << 20, false},
                      DiskFullCase{"backup_disk_filled_by_another_program", false, "32m", 0, true},
                      DiskFullCase{"restore_disk_filled_by_another_program", true, "32m", 0, true}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
