#pragma once
// The locks that keep programs of one install from breaking each other's installations. Every program
// of the install (one per display) may install; each holds its own version's folder for as long as it
// runs, and the steps that read "current" and change the versions hold the install root's lock file.

#include <chrono>
#include <filesystem>
#include <optional>

#include "account/result.h"

namespace vt::update {

// A descriptor with an advisory lock (flock), let go when the last copy of the descriptor closes:
// however its program ends.
class HeldLock {
public:
    HeldLock(HeldLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    HeldLock& operator=(HeldLock&&) = delete;
    HeldLock(const HeldLock&) = delete;
    ~HeldLock();
    // Lets go of the lock now.
    void let_go();

protected:
    explicit HeldLock(int fd) : fd_(fd) {}
    // Locks `fd` as `operation` (flock) asks, waiting at most `wait` for a lock held elsewhere; false
    // with errno set when it is not taken.
    static bool lock_within(int fd, int operation, std::chrono::milliseconds wait);
    // The folder opened without following a link and locked as lock_within does; none when either fails.
    static std::optional<int> lock_folder(const std::filesystem::path& folder, int operation,
                                          std::chrono::milliseconds wait);
    int fd_ = -1;
};

// The lock file in the install root. Any descriptor can take a flock, one opened for reading too, so
// it is made readable and writable by its owner alone: only who may install can hold it. Anything
// but this user's regular file in its place is refused. One that others may have opened is replaced by
// a fresh one, since a descriptor opened before would still lock it.
inline constexpr const char* kInstallLockFile = ".install-lock";
// How long an installation waits for the one under way before it gives up.
inline constexpr std::chrono::milliseconds kInstallLockWait{30000};
inline constexpr const char* kAnotherInstallation = "another installation of Vellumtide is under way";
// How long a program waits for the folder of its version, which removals hold for an instant.
inline constexpr std::chrono::milliseconds kVersionHoldWait{5000};

// One installation at a time per install root, across programs and threads: held from reading "current"
// to the version put in place, and while versions are removed or "current" is switched.
class InstallLock : public HeldLock {
public:
    // Waits at most `wait` for the installation under way (then kAnotherInstallation); fails at once,
    // naming the lock file, when it cannot be opened or is not this user's regular file. One with room
    // for others (0644), or one held by none but other users' processes, is first replaced by a fresh
    // file only this user can open.
    static account::Result<InstallLock> take(const std::filesystem::path& root,
                                             std::chrono::milliseconds wait = kInstallLockWait);

private:
    using HeldLock::HeldLock;
};

// A program's hold on the version folder it runs from (shared with the other programs of that version):
// no installation or clean-up removes a folder that is held.
class VersionHold : public HeldLock {
public:
    // Waits at most `wait` for the folder: a removal holds it exclusively only for an instant, so a
    // longer hold is someone else's (any user who can read the folder can lock it), and the program
    // then runs without a hold rather than not at all. Such a holder of this user also keeps the folder
    // from removal; another user's does not.
    static std::optional<VersionHold> take(const std::filesystem::path& version_folder,
                                           std::chrono::milliseconds wait = kVersionHoldWait);
    // The hold of `locked_folder`, a descriptor of the folder locked shared since the folder was made
    // private: no one else could lock it in between.
    static VersionHold of_locked_folder(int locked_folder) { return VersionHold(locked_folder); }
    // Whether a program of this install holds `version_folder`: a lock that only other users' processes
    // hold does not count. A folder that cannot be opened counts as held.
    static bool is_held(const std::filesystem::path& version_folder);
    // Lets the hold pass to the program this process executes next, which then holds the folder from
    // its first instruction.
    void keep_across_exec();

private:
    using HeldLock::HeldLock;
};

// Marks the descriptors this program inherited close-on-exec (a hold its predecessor passed on, among
// others): they last while it runs and do not reach what it starts.
void keep_inherited_descriptors_to_this_program();

}  // namespace vt::update
