#include "update/install_locks.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace vt::update {
namespace {

// How often a waiting lock is asked for again.
constexpr std::chrono::milliseconds kLockPollInterval{50};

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
    // For writing, so only who may write it can open it; a link in its place is refused, not followed.
    InstallLock lock(::open(file.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (lock.fd_ < 0) return account::Failure{file.string() + " cannot be opened: " + std::strerror(errno)};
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
