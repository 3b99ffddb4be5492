#include "update/install_locks.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <string_view>
#include <thread>
#include <utility>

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

// What may lie at the lock file's name: this user's regular file is taken and made private (one made
// outside the program for others to read would let any reader hold every installation up); anything else
// is refused at once with its name, a pipe too, whose open would wait for a reader.
TEST_F(InstallLockTest, OnlyThisUsersRegularFileIsTakenAsTheLockFile) {
    const fs::path file = root / kInstallLockFile;
    const std::string refused = file.string() + " is not a regular file; remove it to install updates";
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string text;  // empty: taken
    };
    int reader = -1;
    const auto regular = [&](mode_t mode) {
        return [&file, mode] {
            ::close(::open(file.c_str(), O_WRONLY | O_CREAT, mode)), ::chmod(file.c_str(), mode);
        };
    };
    const Case cases[] = {
        {"missing", [] {}, ""},
        {"0600", regular(0600), ""},
        {"0644", regular(0644), ""},
        {"another user's, open to all", [&] { regular(0666)(), (void)::chown(file.c_str(), 65534, 65534); },
         file.string() + " belongs to another user; remove it to install updates"},
        {"link", [&] { fs::create_symlink(root / "target", file); }, refused},
        {"dangling link", [&] { fs::create_symlink(root / "elsewhere", file); }, refused},
        {"folder", [&] { fs::create_directory(file); }, refused},
        {"pipe", [&] { ::mkfifo(file.c_str(), 0600); }, refused},
        {"pipe with a reader",
         [&] { ::mkfifo(file.c_str(), 0600), reader = ::open(file.c_str(), O_RDONLY | O_NONBLOCK); },
         refused},
    };
    std::ofstream(root / "target") << "";
    ::chmod((root / "target").c_str(), 0644);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string_view(c.name) == "another user's, open to all" && ::geteuid() != 0) continue;
        fs::remove_all(file);
        c.make();
        std::future<account::Result<InstallLock>> taking =
            std::async(std::launch::async, [&] { return InstallLock::take(root, milliseconds(0)); });
        if (taking.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ::close(::open(file.c_str(), O_RDONLY | O_NONBLOCK));  // lets a waiting open of a pipe go on
            ADD_FAILURE() << "the lock file's open waits";
        }
        const account::Result<InstallLock> lock = taking.get();
        EXPECT_EQ(account::failed(lock) ? account::failure_text(lock) : "", c.text);
        struct stat info {};
        ASSERT_EQ(::lstat(file.c_str(), &info), 0);
        if (c.text.empty()) {
            EXPECT_EQ(info.st_mode & 07777, 0600u);
        }
        EXPECT_EQ(
            fs::status(root / "target").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
        EXPECT_FALSE(fs::exists(root / "elsewhere"));
        if (reader >= 0) ::close(std::exchange(reader, -1));
    }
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
