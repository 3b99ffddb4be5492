#include "update/lock_holders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace vt::update {
namespace {

namespace fs = std::filesystem;

struct LockLine {
    bool flock = false;
    bool waiting = false;
    pid_t pid = 0;
    ino_t inode = 0;
};

template <class Number>
std::optional<Number> number_in(std::string_view text) {
    Number number{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return number;
}

// One lock as the kernel writes it: "1: FLOCK  ADVISORY  WRITE 1234 fe:00:5678 0 EOF", where the pid
// and the file (device major:minor:inode) come fourth and fifth; a request still waiting has "->" after
// the number.
std::optional<LockLine> read_lock_line(std::string_view line) {
    std::istringstream words{std::string(line)};
    std::string number, kind, mode, access, pid, file;
    words >> number >> kind;
    LockLine lock;
    if (kind == "->") {
        lock.waiting = true;
        words >> kind;
    }
    words >> mode >> access >> pid >> file;
    const std::optional<pid_t> holder = number_in<pid_t>(pid);
    const std::optional<ino_t> inode = number_in<ino_t>(std::string_view(file).substr(file.rfind(':') + 1));
    if (!words || !holder || !inode || file.find(':') == std::string::npos) return std::nullopt;
    lock.flock = kind == "FLOCK";
    lock.pid = *holder;
    lock.inode = *inode;
    return lock;
}

bool is_held_flock_on(const std::optional<LockLine>& lock, ino_t inode) {
    return lock && lock->flock && !lock->waiting && lock->inode == inode;
}

// The whole text of a file under /proc, which reports no size; false when it cannot be read.
bool read_proc_text(const fs::path& path, std::string& text) {
    std::ifstream file(path);
    if (!file) return false;
    std::ostringstream content;
    content << file.rdbuf();
    text = content.str();
    return true;
}

// What a process shows of a lock on a file.
enum class Seen {
    holds,       // a descriptor of its own shows the lock
    unreadable,  // it cannot be looked at right now: gone, mid-exec (a thread other than the first one
                 // executing shows no descriptor for a moment), or a descriptor not readable
    lacks,       // another user's, or this user's with no descriptor that shows the lock
};

// Whether the descriptor `fd` (its /proc entry) is of `file` with a flock lock on it; none when it
// cannot be read (closed meanwhile, or the whole table gone as the process executes).
std::optional<bool> descriptor_shows(const fs::path& process, const fs::path& fd, const struct stat& file) {
    struct stat open {};
    if (::stat((process / "fd" / fd).c_str(), &open) != 0) return std::nullopt;
    if (open.st_dev != file.st_dev || open.st_ino != file.st_ino) return false;
    std::string info;
    if (!read_proc_text(process / "fdinfo" / fd, info)) return std::nullopt;
    return fdinfo_shows_flock(info, file.st_ino);
}

// What process `pid` shows of a flock lock on `file`. A process that shows no descriptor at all is one
// whose table cannot be seen right now (a live program has its standard ones).
Seen seen_in(pid_t pid, const struct stat& file) {
    const fs::path process = "/proc/" + std::to_string(pid);
    struct stat owner {};
    if (::stat(process.c_str(), &owner) != 0) return Seen::unreadable;
    if (owner.st_uid != ::geteuid()) return Seen::lacks;
    std::error_code error;
    bool any = false;
    bool unreadable = false;
    for (fs::directory_iterator it(process / "fdinfo", error); !error && it != fs::directory_iterator();
         it.increment(error)) {
        any = true;
        const std::optional<bool> shows = descriptor_shows(process, it->path().filename(), file);
        if (shows && *shows) return Seen::holds;
        unreadable = unreadable || !shows;
    }
    return error || !any || unreadable ? Seen::unreadable : Seen::lacks;
}

// Whether any process of this user holds a flock lock on `file` through a descriptor of its own: the one
// that took the lock may have ended while a process it started keeps the descriptor, or its pid may now
// be another's.
bool any_process_of_this_user_holds(const struct stat& file) {
    std::error_code error;
    for (fs::directory_iterator it("/proc", error); !error && it != fs::directory_iterator();
         it.increment(error)) {
        const std::optional<pid_t> pid = number_in<pid_t>(it->path().filename().string());
        if (pid && seen_in(*pid, file) == Seen::holds) return true;
    }
    return false;
}

}  // namespace

std::vector<pid_t> flock_holders(std::string_view locks, ino_t inode) {
    std::vector<pid_t> holders;
    std::istringstream lines{std::string(locks)};
    for (std::string line; std::getline(lines, line);) {
        const std::optional<LockLine> lock = read_lock_line(line);
        if (is_held_flock_on(lock, inode)) holders.push_back(lock->pid);
    }
    return holders;
}

bool fdinfo_shows_flock(std::string_view fdinfo, ino_t inode) {
    constexpr std::string_view kLockField = "lock:";
    std::istringstream lines{std::string(fdinfo)};
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(kLockField) &&
            is_held_flock_on(read_lock_line(std::string_view(line).substr(kLockField.size())), inode))
            return true;
    }
    return false;
}

bool held_by_this_user(int fd) {
    struct stat file {};
    std::string locks;
    if (::fstat(fd, &file) != 0 || !read_proc_text("/proc/locks", locks)) return true;
    const std::vector<pid_t> holders = flock_holders(locks, file.st_ino);
    for (pid_t pid : holders) {
        const Seen seen = seen_in(pid, file);
        if (seen == Seen::holds || seen == Seen::unreadable) return true;
    }
    // None of the pids shows the lock: the process that took it may have ended while one it started keeps
    // the descriptor, and its pid may be another's by now. Whoever keeps it is looked for.
    return holders.empty() || any_process_of_this_user_holds(file);
}

}  // namespace vt::update
