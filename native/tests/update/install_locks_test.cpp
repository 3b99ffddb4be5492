#include "update/install_locks.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace vt::update {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

struct InstallLockTest : ::testing::Test {
    InstallLockTest() { fs::create_directories(root); }
    ~InstallLockTest() override { fs::remove_all(root); }

    fs::path root = fs::temp_directory_path() / ("vt-install-lock-" + std::to_string(::getpid()));
};

// Any descriptor takes a flock, one opened for reading too: the lock is a file no one else can open, and
// a reader's lock on the root folder (what the lock once was) holds nothing up.
TEST_F(InstallLockTest, TheLockIsAFileOnlyItsOwnerCanOpen) {
    const int reader = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::flock(reader, LOCK_EX), 0);
    const account::Result<InstallLock> lock = InstallLock::take(root, milliseconds(0));
    ::close(reader);
    ASSERT_FALSE(account::failed(lock)) << account::failure_text(lock);
    struct stat info {};
    ASSERT_EQ(::lstat((root / kInstallLockFile).c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST_F(InstallLockTest, AnInstallationWaitsForTheOneUnderWayAtMostItsBound) {
    std::optional<account::Result<InstallLock>> under_way = InstallLock::take(root);
    ASSERT_FALSE(account::failed(*under_way));

    const auto asked = std::chrono::steady_clock::now();
    const account::Result<InstallLock> refused = InstallLock::take(root, milliseconds(300));
    EXPECT_GE(std::chrono::steady_clock::now() - asked, milliseconds(300));
    ASSERT_TRUE(account::failed(refused));
    EXPECT_EQ(account::failure_text(refused), "another installation of Vellumtide is under way");

    // One that ends while another waits lets it go on.
    std::thread ending([&] {
        std::this_thread::sleep_for(milliseconds(200));  // the other is waiting by now, or comes later
        under_way.reset();
    });
    const account::Result<InstallLock> next = InstallLock::take(root, milliseconds(20000));
    ending.join();
    EXPECT_FALSE(account::failed(next));
}

TEST_F(InstallLockTest, ALinkInTheLockFilesPlaceIsNotFollowed) {
    fs::create_symlink(root / "elsewhere", root / kInstallLockFile);
    const account::Result<InstallLock> lock = InstallLock::take(root, milliseconds(0));
    ASSERT_TRUE(account::failed(lock));
    EXPECT_EQ(account::failure_text(lock),
              (root / kInstallLockFile).string() + " cannot be opened: Too many levels of symbolic links");
    EXPECT_FALSE(fs::exists(root / "elsewhere"));
}

// Anyone who can read a version's folder can lock it: a program of that version still starts, without a
// hold, and the folder still counts as held, so no installation removes it.
TEST_F(InstallLockTest, AVersionFolderLockedByAnotherStillLetsItsProgramRun) {
    const fs::path version = root / "0.1.0";
    fs::create_directories(version);
    const int other = ::open(version.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    EXPECT_FALSE(VersionHold::take(version, milliseconds(200)));
    EXPECT_TRUE(VersionHold::is_held(version));
    ::close(other);

    const std::optional<VersionHold> hold = VersionHold::take(version, milliseconds(0));
    EXPECT_TRUE(hold);
    EXPECT_TRUE(VersionHold::is_held(version));
}

}  // namespace
}  // namespace vt::update
