#include "update/install_locks.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <future>
#include <string_view>
#include <thread>
#include <utility>

#include "executing_holder.h"

namespace vt::update {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

struct InstallLockTest : ::testing::Test {
    InstallLockTest() {
        fs::create_directories(root);
        fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    }
    ~InstallLockTest() override { fs::remove_all(root); }

    std::vector<std::string> names_in_root() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(root)) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path root = fs::temp_directory_path() / ("vt-install-lock-" + std::to_string(::getpid()));
};

// A lock that another user (nobody) takes on `path` through a descriptor of its own, opened for reading,
// and keeps until this goes. Only root can make one.
class OtherUsersLock {
public:
    OtherUsersLock(const fs::path& path, int operation) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        child_ = ::fork();
        if (child_ == 0) {
            ::close(ready[0]);
            const int fd = ::setgid(65534) == 0 && ::setuid(65534) == 0 ? ::open(path.c_str(), O_RDONLY) : -1;
            if (fd < 0 || ::flock(fd, operation) != 0 || ::write(ready[1], "1", 1) != 1) ::_exit(1);
            while (true) ::pause();
        }
        ::close(ready[1]);
        char taken = 0;
        held_ = child_ > 0 && ::read(ready[0], &taken, 1) == 1;
        ::close(ready[0]);
    }
    ~OtherUsersLock() {
        if (child_ <= 0) return;
        ::kill(child_, SIGKILL);
        ::waitpid(child_, nullptr, 0);
    }
    bool held() const { return held_; }

private:
    pid_t child_ = -1;
    bool held_ = false;
};

// Waits (at most 10 s) until no process holds a lock on `folder`.
void wait_until_unlocked(const fs::path& folder) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        const int probe = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        const bool free = ::flock(probe, LOCK_EX | LOCK_NB) == 0;
        ::close(probe);
        if (free) return;
        std::this_thread::sleep_for(milliseconds(10));
    }
}

ino_t inode_of(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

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

// What may lie at the lock file's name: this user's regular file is taken, one made outside the program
// for others to read replaced by a private one (below); anything else is refused at once with its name,
// a pipe too, whose open would wait for a reader.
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
// hold. A lock of this user's (a program of the install, or one stuck with it) keeps the folder from
// removal; one that only another user holds, shared or not, is no hold of the install.
TEST_F(InstallLockTest, AVersionFolderLockedByAnotherStillLetsItsProgramRun) {
    const fs::path version = root / "0.1.0";
    fs::create_directories(version);
    const int other = ::open(version.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    EXPECT_FALSE(VersionHold::take(version, milliseconds(200)));
    EXPECT_TRUE(VersionHold::is_held(version));
    ::close(other);

    std::optional<VersionHold> hold = VersionHold::take(version, milliseconds(0));
    EXPECT_TRUE(hold);
    EXPECT_TRUE(VersionHold::is_held(version));
    hold.reset();
    if (::geteuid() != 0) return;
    for (int operation : {LOCK_SH, LOCK_EX}) {
        SCOPED_TRACE(operation == LOCK_SH ? "shared" : "exclusive");
        const OtherUsersLock others(version, operation);
        ASSERT_TRUE(others.held());
        EXPECT_FALSE(VersionHold::is_held(version));
    }
}

// A process of this user that holds a version's folder and executes itself from a thread other than its
// first one (as the program once handed over) shows no descriptor at all for a moment: it holds the folder
// throughout, at every instant of every exec.
TEST_F(InstallLockTest, AFolderStaysHeldWhileItsHolderExecutesFromASecondThread) {
    const fs::path version = root / "0.2.0";
    fs::create_directories(version);
    const testing::ExecutingHolder holder(version, 300);
    ASSERT_TRUE(holder.held());
    int checks = 0;
    int unheld = 0;
    for (; holder.executing(); ++checks)
        if (!VersionHold::is_held(version)) ++unheld;
    EXPECT_GT(checks, 100);
    EXPECT_EQ(unheld, 0) << "of " << checks << " checks";
}

// The lock a program took outlives it in a process it started that keeps the descriptor, while /proc/locks
// still names the one that took it (ended, or no longer keeping it): the folder is held.
TEST_F(InstallLockTest, AFolderIsHeldByAProcessThatKeepsTheDescriptorOfAnother) {
    const fs::path version = root / "0.2.0";
    fs::create_directories(version);
    for (const bool locker_ends : {true, false}) {
        SCOPED_TRACE(locker_ends ? "the locker ended" : "the locker closed its descriptor");
        int kept[2];
        ASSERT_EQ(::pipe(kept), 0);
        const pid_t locker = ::fork();
        if (locker == 0) {
            const int fd = ::open(version.c_str(), O_RDONLY | O_DIRECTORY);
            if (fd < 0 || ::flock(fd, LOCK_SH) != 0) ::_exit(1);
            const pid_t keeper = ::fork();
            if (keeper == 0) {
                while (true) ::pause();
            }
            ::close(fd);
            if (::write(kept[1], &keeper, sizeof keeper) != sizeof keeper) ::_exit(1);
            if (locker_ends) ::_exit(0);
            while (true) ::pause();
        }
        ::close(kept[1]);
        pid_t keeper = -1;
        ASSERT_EQ(::read(kept[0], &keeper, sizeof keeper), static_cast<ssize_t>(sizeof keeper));
        ::close(kept[0]);
        if (locker_ends) ::waitpid(locker, nullptr, 0);
        EXPECT_TRUE(VersionHold::is_held(version));
        ::kill(keeper, SIGKILL);
        if (!locker_ends) {
            ::kill(locker, SIGKILL);
            ::waitpid(locker, nullptr, 0);
        }
        // The keeper is the test's grandchild: its lock goes once it has ended, whoever reaps it.
        wait_until_unlocked(version);
        EXPECT_FALSE(VersionHold::is_held(version));
    }
}

// A lock file others may have opened (made outside the program with room for them) is replaced by a fresh
// one only this user can open: a descriptor opened before, whoever keeps it, holds nothing up. So is one
// made private after another user opened it (as the program once did), once its lock turns out held by
// none but that user. A lock of this user's own is waited for.
TEST_F(InstallLockTest, ALockFileOthersMayHaveOpenedIsReplacedByAFreshOne) {
    const fs::path file = root / kInstallLockFile;
    ::close(::open(file.c_str(), O_WRONLY | O_CREAT, 0644));
    ::chmod(file.c_str(), 0644);
    const ino_t open_to_others = inode_of(file);
    const int opened_before = ::open(file.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(opened_before, LOCK_EX), 0);
    account::Result<InstallLock> lock = InstallLock::take(root, milliseconds(0));
    ASSERT_FALSE(account::failed(lock)) << account::failure_text(lock);
    struct stat info {};
    ASSERT_EQ(::lstat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_NE(info.st_ino, open_to_others);
    EXPECT_EQ(names_in_root(), std::vector<std::string>{kInstallLockFile});
    ::close(opened_before);

    // This user's lock on the fresh file is another installation's: waited for, not replaced.
    const ino_t fresh = info.st_ino;
    EXPECT_EQ(account::failure_text(InstallLock::take(root, milliseconds(100))), kAnotherInstallation);
    EXPECT_EQ(inode_of(file), fresh);
    std::get<InstallLock>(lock).let_go();
    if (::geteuid() != 0) return;

    ::chmod(file.c_str(), 0644);
    const OtherUsersLock others(file, LOCK_EX);
    ASSERT_TRUE(others.held());
    ::chmod(file.c_str(), 0600);
    EXPECT_FALSE(account::failed(InstallLock::take(root, milliseconds(0))));
    EXPECT_NE(inode_of(file), fresh);
    EXPECT_EQ(names_in_root(), std::vector<std::string>{kInstallLockFile});
}

// Programs (or threads of one) that find the lock file open to others at the same moment each replace it,
// and then wait for one another's locks, some of them let go while another reads who holds it: never two
// hold the lock at once, and no fresh file is left behind.
TEST_F(InstallLockTest, ProgramsReplacingTheLockFileAtOnceNeverBothHoldIt) {
    const fs::path file = root / kInstallLockFile;
    for (int round = 0; round < 20; ++round) {
        fs::remove(file);
        ::close(::open(file.c_str(), O_WRONLY | O_CREAT, 0644));
        ::chmod(file.c_str(), 0644);
        std::atomic<int> holding = 0;
        std::atomic<int> most = 0;
        std::barrier start(4);
        std::vector<std::thread> programs;
        for (int program = 0; program < 4; ++program)
            programs.emplace_back([&] {
                start.arrive_and_wait();
                const account::Result<InstallLock> lock = InstallLock::take(root, milliseconds(10000));
                if (account::failed(lock)) return ADD_FAILURE() << account::failure_text(lock);
                const int now = ++holding;
                most = std::max(most.load(), now);
                std::this_thread::sleep_for(milliseconds(2));
                --holding;
            });
        for (std::thread& program : programs) program.join();
        EXPECT_EQ(most, 1);
        EXPECT_EQ(names_in_root(), std::vector<std::string>{kInstallLockFile});
    }
}

}  // namespace
}  // namespace vt::update
