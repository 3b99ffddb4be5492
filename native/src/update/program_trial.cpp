#include "update/program_trial.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace vt::update {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// What is kept of the program's output beyond the version line it must say; the rest is not read.
constexpr std::size_t kOutputSlack = 4096;
// What a wrong first line is shown with.
constexpr std::size_t kShownLength = 80;

class Pipe {
public:
    Pipe() {
        if (::pipe2(ends_, O_CLOEXEC) != 0) ends_[0] = ends_[1] = -1;
    }
    ~Pipe() {
        close_write();
        if (ends_[0] >= 0) ::close(ends_[0]);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    bool ok() const { return ends_[0] >= 0; }
    int read_end() const { return ends_[0]; }
    int write_end() const { return ends_[1]; }
    void close_write() {
        if (ends_[1] >= 0) ::close(ends_[1]);
        ends_[1] = -1;
    }

private:
    int ends_[2] = {-1, -1};
};

// This program's environment without the display: the version must come without one, and a program
// that would rather open a window fails instead of showing one.
std::vector<std::string> environment_without_display() {
    std::vector<std::string> kept;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view variable(*entry);
        if (!variable.starts_with("DISPLAY=") && !variable.starts_with("WAYLAND_DISPLAY="))
            kept.emplace_back(variable);
    }
    return kept;
}

std::vector<char*> pointers_to(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Started in a process group of its own, so that whatever it starts can be ended with it; its
// standard output goes to `output`, its errors to this program's log.
std::optional<pid_t> start(const fs::path& program, int output, int& error) {
    std::vector<std::string> args = {program.string(), "--version"};
    std::vector<std::string> environment = environment_without_display();
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attributes);
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    // Only the standard descriptors: none that another thread opened without close-on-exec.
    ::posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    sigset_t none;
    sigemptyset(&none);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setpgroup(&attributes, 0);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    error = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, pointers_to(args).data(),
                          pointers_to(environment).data());
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? std::optional<pid_t>(pid) : std::nullopt;
}

enum class Read { some, none, closed };

// Reads what comes within `wait`, keeping at most `limit` bytes in all.
Read read_some(int fd, std::string& output, std::size_t limit, std::chrono::milliseconds wait) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(wait.count())) <= 0) return Read::none;
    char block[512];
    const ssize_t got = ::read(fd, block, sizeof block);
    if (got <= 0) return Read::closed;
    const std::size_t room = limit - std::min(limit, output.size());
    output.append(block, std::min(static_cast<std::size_t>(got), room));
    return Read::some;
}

// A line as it may be shown: printable ASCII only, at most kShownLength characters.
std::string shown(std::string line) {
    line.resize(std::min(line.size(), kShownLength));
    for (char& c : line)
        if (c < 0x20 || c > 0x7e) c = '?';
    return line;
}

// A program whose interpreter is missing fails as a missing file would, although the file is there.
std::string start_failure(const fs::path& program, int error) {
    std::error_code ignored;
    if (error == ENOENT && fs::exists(program, ignored))
        return "the update's program cannot be started: the interpreter it names is missing";
    return "the update's program cannot be started: " + std::string(std::strerror(error));
}

}  // namespace

std::string version_line(const std::string& version) {
    return "Vellumtide " + version;
}

std::optional<std::string> why_program_does_not_run(const fs::path& program, const std::string& version,
                                                    std::chrono::milliseconds limit) {
    Pipe pipe;
    if (!pipe.ok()) return "the update's program cannot be tried: " + std::string(std::strerror(errno));
    int error = 0;
    const std::optional<pid_t> pid = start(program, pipe.write_end(), error);
    pipe.close_write();
    if (!pid) return start_failure(program, error);

    const std::string expected = version_line(version);
    const std::size_t kept = expected.size() + kOutputSlack;
    const Clock::time_point deadline = Clock::now() + limit;
    std::string output;
    bool open = true;
    int status = 0;
    bool ended = false;
    while (!ended && Clock::now() < deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        const auto slice = std::min(left, std::chrono::milliseconds(50));
        if (open)
            open = read_some(pipe.read_end(), output, kept, slice) != Read::closed;
        else
            std::this_thread::sleep_for(slice);
        ended = ::waitpid(*pid, &status, WNOHANG) == *pid;
    }
    ::kill(-*pid, SIGKILL);  // whatever it left running, or itself when it took too long
    if (!ended) {
        ::waitpid(*pid, &status, 0);
        return "the update's program did not say its version within " +
               std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limit).count()) + " s";
    }
    while (open) open = read_some(pipe.read_end(), output, kept, std::chrono::milliseconds(0)) == Read::some;
    if (WIFSIGNALED(status))
        return "the update's program was ended by signal " + std::to_string(WTERMSIG(status));
    if (WEXITSTATUS(status) != 0)
        return "the update's program ended with code " + std::to_string(WEXITSTATUS(status));
    const std::string said = output.substr(0, output.find('\n'));
    if (said != expected)
        return "the update's program says \"" + shown(said) + "\" where \"" + shown(expected) + "\" was due";
    return std::nullopt;
}

}  // namespace vt::update
