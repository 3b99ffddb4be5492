#include "update/install_locks.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <utility>

#include "state/posix_file.h"
#include "update/lock_holders.h"

namespace vt::update {
namespace {

namespace fs = std::filesystem;

// How often a waiting lock is asked for again.
constexpr std::chrono::milliseconds kLockPollInterval{50};

constexpr const char* kNotARegularFile = " is not a regular file; remove it to install updates";

// Why the opened file cannot be the lock file: it is not this user's regular file.
std::optional<std::string> why_not_the_lock_file(const struct stat& info) {
    if (!S_ISREG(info.st_mode)) return std::string(kNotARegularFile);
    if (info.st_uid != ::geteuid())
        return std::string(" belongs to another user; remove it to install updates");
    return std::nullopt;
}

// A file others may open (one made outside the program, 0644) could have been opened by any of them, who
// keeps the descriptor (and can lock through it) whatever mode the file gets later.
bool has_room_for_others(const struct stat& info) {
    return (info.st_mode & (S_IRWXG | S_IRWXO)) != 0;
}

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether `fd` is still the file named `file`: one replaced meanwhile holds no one back.
bool still_named(int fd, const fs::path& file) {
    struct stat open {};
    struct stat named {};
    return ::fstat(fd, &open) == 0 && ::lstat(file.c_str(), &named) == 0 && same_file(open, named);
}

using Clock = std::chrono::steady_clock;

// Locks `fd` as `operation` (flock) asks, asking again until `deadline`; false with errno set when it
// is not taken.
bool lock_before(int fd, int operation, Clock::time_point deadline) {
    // flock cannot time out: the wait asks again until the lock is free or the time is up.
    while (::flock(fd, operation | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) return false;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(kLockPollInterval);
    }
    return true;
}

enum class Taken { yes, again, busy, not_replaced, not_locked };

Taken not_taken_by(int error) {
    return error == EWOULDBLOCK || error == EINTR ? Taken::busy : Taken::not_locked;
}

// Puts a fresh file only this user can open in the place of `file`, which was `examined`, so that no
// descriptor opened before counts. The fresh file is ROOT/.install-lock-new, and whoever holds its lock
// renames it into place: of several programs (or threads) that find the lock file open to others at
// once, one replaces it, and the others, waiting for the same fresh file, hold the lock file once they
// have it, or find it replaced meanwhile and open it afresh (`again`). On `yes`, `fd` is the fresh
// file's. A program ended in between leaves the fresh file, which the next replacement takes.
Taken replace_lock_file(const fs::path& file, const struct stat& examined, int& fd,
                        Clock::time_point deadline) {
    const fs::path fresh = file.string() + "-new";
    posix_file::Fd made(
        ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    struct stat info {};
    if (!made || ::fstat(made.get(), &info) != 0) return Taken::not_replaced;
    if (why_not_the_lock_file(info) || has_room_for_others(info)) {
        ::unlink(fresh.c_str());  // not one the program made: made afresh at the next try
        return Taken::again;
    }
    if (!lock_before(made.get(), LOCK_EX, deadline)) return not_taken_by(errno);
    if (!still_named(made.get(), file)) {  // else a program before renamed it into place
        struct stat named {};
        if (!still_named(made.get(), fresh)) return Taken::again;
        if (::lstat(file.c_str(), &named) != 0 || !same_file(named, examined)) {
            ::unlink(fresh.c_str());
            return Taken::again;
        }
        if (::rename(fresh.c_str(), file.c_str()) != 0) return Taken::not_replaced;
    }
    ::close(std::exchange(fd, made.release()));
    return Taken::yes;
}

// Takes the lock of the lock file open as `fd` (`info` when it was opened), waiting until `deadline` for
// the installation under way. A file others may have opened, or one held by none but other users'
// processes (through a descriptor opened while they could), is replaced first. `again` when the file
// was replaced meanwhile: the lock file is to be opened afresh.
Taken lock_file(const fs::path& file, const struct stat& info, int& fd, Clock::time_point deadline) {
    if (has_room_for_others(info)) return replace_lock_file(file, info, fd, deadline);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) return Taken::not_locked;
        // Asked once: a holder of this user holds it until it lets go, and the wait is for that.
        if (!held_by_this_user(fd)) return replace_lock_file(file, info, fd, deadline);
        if (!lock_before(fd, LOCK_EX, deadline)) return not_taken_by(errno);
    }
    return still_named(fd, file) ? Taken::yes : Taken::again;
}

}  // namespace

HeldLock::~HeldLock() {
    let_go();
}

void HeldLock::let_go() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool HeldLock::lock_within(int fd, int operation, std::chrono::milliseconds wait) {
    return lock_before(fd, operation, Clock::now() + wait);
}

std::optional<int> HeldLock::lock_folder(const std::filesystem::path& folder, int operation,
                                         std::chrono::milliseconds wait) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    if (lock_within(fd, operation, wait)) return fd;
    ::close(fd);
    return std::nullopt;
}

account::Result<InstallLock> InstallLock::take(const fs::path& root, std::chrono::milliseconds wait) {
    const fs::path file = root / kInstallLockFile;
    const auto deadline = Clock::now() + wait;
    for (;;) {
        // For writing, so only who may write it can open it; a link in its place is refused, not
        // followed, and the open never blocks (a pipe waits for a reader), so anything else is refused
        // once opened.
        InstallLock lock(
            ::open(file.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
        struct stat info {};
        if (lock.fd_ < 0) {
            const int cause = errno;
            if (::lstat(file.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
                return account::Failure{file.string() + kNotARegularFile};
            return account::Failure{file.string() + " cannot be opened: " + std::strerror(cause)};
        }
        if (::fstat(lock.fd_, &info) != 0)
            return account::Failure{file.string() + " cannot be read: " + std::strerror(errno)};
        if (std::optional<std::string> why = why_not_the_lock_file(info))
            return account::Failure{file.string() + *why};
        switch (lock_file(file, info, lock.fd_, deadline)) {
            case Taken::yes:
                return lock;
            case Taken::again:
                if (Clock::now() < deadline) continue;
                [[fallthrough]];
            case Taken::busy:
                return account::Failure{kAnotherInstallation};
            case Taken::not_replaced:
                return account::Failure{file.string() + " cannot be made private: " + std::strerror(errno)};
            case Taken::not_locked:
                return account::Failure{file.string() + " cannot be locked: " + std::strerror(errno)};
        }
    }
}

std::optional<VersionHold> VersionHold::take(const std::filesystem::path& version_folder,
                                             std::chrono::milliseconds wait) {
    const std::optional<int> fd = lock_folder(version_folder, LOCK_SH, wait);
    return fd ? std::optional<VersionHold>(VersionHold(*fd)) : std::nullopt;
}

bool VersionHold::is_held(const std::filesystem::path& version_folder) {
    const int fd = ::open(version_folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return true;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && held_by_this_user(fd);
    ::close(fd);
    return held;
}

void VersionHold::keep_across_exec() {
    if (fd_ >= 0) ::fcntl(fd_, F_SETFD, 0);
}

void keep_inherited_descriptors_to_this_program() {
    ::syscall(SYS_close_range, STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC);
}

}  // namespace vt::update
