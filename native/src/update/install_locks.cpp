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

namespace vt::update {
namespace {

// How often a waiting lock is asked for again.
constexpr std::chrono::milliseconds kLockPollInterval{50};

constexpr const char* kNotARegularFile = " is not a regular file; remove it to install updates";

// Why the opened lock file is not one only this user can open; none when it is. One made outside the
// program with room for others (0644) is made private: any reader could otherwise hold its lock.
std::optional<std::string> why_not_private(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return std::string(" cannot be read: ") + std::strerror(errno);
    if (!S_ISREG(info.st_mode)) return std::string(kNotARegularFile);
    if (info.st_uid != ::geteuid())
        return std::string(" belongs to another user; remove it to install updates");
    if ((info.st_mode & 07777) != 0600 && ::fchmod(fd, 0600) != 0)
        return std::string(" cannot be made private: ") + std::strerror(errno);
    return std::nullopt;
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
    // flock cannot time out: the wait asks again until the lock is free or the time is up.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (::flock(fd, operation | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) return false;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(kLockPollInterval);
    }
    return true;
}

std::optional<int> HeldLock::lock_folder(const std::filesystem::path& folder, int operation,
                                         std::chrono::milliseconds wait) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    if (lock_within(fd, operation, wait)) return fd;
    ::close(fd);
    return std::nullopt;
}

account::Result<InstallLock> InstallLock::take(const std::filesystem::path& root,
                                               std::chrono::milliseconds wait) {
    const std::filesystem::path file = root / kInstallLockFile;
    // For writing, so only who may write it can open it; a link in its place is refused, not followed,
    // and the open never blocks (a pipe waits for a reader), so anything else is refused once opened.
    InstallLock lock(::open(file.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    if (lock.fd_ < 0) {
        const int cause = errno;
        struct stat info {};
        if (::lstat(file.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
            return account::Failure{file.string() + kNotARegularFile};
        return account::Failure{file.string() + " cannot be opened: " + std::strerror(cause)};
    }
    if (std::optional<std::string> why = why_not_private(lock.fd_))
        return account::Failure{file.string() + *why};
    if (lock_within(lock.fd_, LOCK_EX, wait)) return lock;
    if (errno != EWOULDBLOCK && errno != EINTR)
        return account::Failure{file.string() + " cannot be locked: " + std::strerror(errno)};
    return account::Failure{kAnotherInstallation};
}

std::optional<VersionHold> VersionHold::take(const std::filesystem::path& version_folder,
                                             std::chrono::milliseconds wait) {
    const std::optional<int> fd = lock_folder(version_folder, LOCK_SH, wait);
    return fd ? std::optional<VersionHold>(VersionHold(*fd)) : std::nullopt;
}

bool VersionHold::is_held(const std::filesystem::path& version_folder) {
    const std::optional<int> fd = lock_folder(version_folder, LOCK_EX, std::chrono::milliseconds{0});
    if (!fd) return true;
    ::close(*fd);
    return false;
}

void VersionHold::keep_across_exec() {
    if (fd_ >= 0) ::fcntl(fd_, F_SETFD, 0);
}

void keep_inherited_descriptors_to_this_program() {
    ::syscall(SYS_close_range, STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC);
}

}  // namespace vt::update
