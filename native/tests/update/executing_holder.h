#pragma once
// A process of this user that holds a folder (a shared flock lock, as a program holds its version's) and
// executes itself again and again from a thread other than its first one, keeping the lock across each
// exec (vt_exec_holder). While such a thread executes, the process shows no descriptor for a moment.

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

namespace vt::update::testing {

class ExecutingHolder {
public:
    // Holds `folder` once this returns, and executes `rounds` times.
    ExecutingHolder(const std::filesystem::path& folder, int rounds) {
        int done[2];
        int locked[2];
        if (::pipe(done) != 0 || ::pipe(locked) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
            if (fd < 0 || ::flock(fd, LOCK_SH) != 0 || ::write(locked[1], "1", 1) != 1) ::_exit(1);
            ::execl(VT_EXEC_HOLDER, VT_EXEC_HOLDER, std::to_string(fd).c_str(), std::to_string(rounds).c_str(),
                    std::to_string(done[1]).c_str(), nullptr);
            ::_exit(1);
        }
        ::close(done[1]);
        ::close(locked[1]);
        char byte = 0;
        held_ = pid_ > 0 && ::read(locked[0], &byte, 1) == 1;
        ::close(locked[0]);
        done_ = done[0];
    }
    ~ExecutingHolder() {
        ::close(done_);
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    bool held() const { return held_; }
    // Whether it still executes: false once it has executed every round (it then waits, holding).
    bool executing() const {
        pollfd finished{done_, POLLIN, 0};
        return ::poll(&finished, 1, 0) == 0;
    }

private:
    pid_t pid_ = -1;
    int done_ = -1;
    bool held_ = false;
};

}  // namespace vt::update::testing
