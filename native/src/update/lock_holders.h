#pragma once
// Who holds the advisory locks (flock) on a file. Anyone who can open a file can lock it, so a lock the
// install relies on counts only when a process of this user holds it. The kernel lists every lock in
// /proc/locks with the pid that took it: after an exec the pid is the same, but a process that forked
// and ended leaves its pid on a lock its child keeps, and the pid may be taken by another process later.
// So the pid is only a lead: the process must still show the lock among its own descriptors
// (/proc/<pid>/fdinfo).

#include <sys/types.h>

#include <string_view>
#include <vector>

namespace vt::update {

// The pids /proc/locks (`locks`, its text) names as holders of flock locks on inode `inode`. Requests
// still waiting ("->") hold nothing. The device is not compared: the kernel names the file system's own,
// which a btrfs subvolume or an overlay reports otherwise to stat; the holder's descriptors settle it.
std::vector<pid_t> flock_holders(std::string_view locks, ino_t inode);

// Whether the text of one descriptor's /proc/<pid>/fdinfo shows a flock lock on inode `inode` held
// through it.
bool fdinfo_shows_flock(std::string_view fdinfo, ino_t inode);

// Whether a process of this user holds a flock lock on the file open as `fd`, which someone holds (a
// lock through `fd` itself failed). True also when it cannot be told (no /proc/locks, or a holder the
// kernel does not list here, such as one in another pid namespace): a lock of unknown origin is held.
// So is one whose holder cannot be looked at right now (its pid gone, no descriptor shown while a thread
// other than its first executes, a descriptor closed while it is read): the caller looks again at its
// next step. A pid of this user's that no longer shows the lock leads to a look at all of this user's
// processes, since the lock lives on in a process its taker started.
bool held_by_this_user(int fd);

}  // namespace vt::update
