#include "platform/single_instance.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/fake/fake_desktop.h"

namespace vt::platform {
namespace {

namespace fs = std::filesystem;

// Runs main-thread work until `done` or a generous limit (the hand-over crosses a thread).
template <class Done>
void pump_until(fake::FakeLoop& loop, Done done) {
    for (int i = 0; i < 2000 && !done(); ++i) {
        loop.run_posted();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Sets an environment variable for the test's lifetime.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        const char* old = std::getenv(name);
        if (old) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Runs `body` in a child process as the user "nobody"; its return value is the child's exit status.
// Only syscalls in the child: the parent has other threads.
template <class Body>
pid_t as_another_user(Body body) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(::setgid(65534) == 0 && ::setuid(65534) == 0 ? body() : 99);
    return child;
}

int exit_status(pid_t child) {
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A raw client of the running program's socket, as a hostile or broken peer would be one.
int connect_raw(const fs::path& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Every test gets its own runtime folder (private, as $XDG_RUNTIME_DIR is) and display.
class SingleInstance : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vt-runtime-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        runtime = pattern;
        runtime_env.emplace("XDG_RUNTIME_DIR", runtime.string());
        display_env.emplace("DISPLAY", ":70");
    }
    void TearDown() override {
        display_env.reset();
        runtime_env.reset();
        fs::remove_all(runtime);
    }

    std::vector<std::vector<std::string>> received;
    ArgsHandler record() {
        return [this](std::vector<std::string> args) { received.push_back(std::move(args)); };
    }

    fake::FakeDesktop desktop;
    const std::string name = "com.example.clock";
    fs::path runtime;
    std::optional<ScopedEnv> runtime_env, display_env;
};

TEST_F(SingleInstance, second_launch_hands_its_arguments_to_the_first) {
    InstanceClaim first = claim_single_instance(name, {"vellumtide"});
    ASSERT_TRUE(first.primary);
    ASSERT_TRUE(first.instance);
    EXPECT_EQ(first.note, "");
    EXPECT_EQ(instance_socket_path(name), runtime / "com.example.clock-:70.socket");
    first.instance->listen(record());

    std::optional<InstanceClaim> second;
    std::thread launcher([&] { second = claim_single_instance(name, {"vellumtide", "--autostart", "ünï"}); });
    pump_until(desktop.fake_loop(), [&] { return !received.empty(); });
    launcher.join();

    EXPECT_FALSE(second->primary);
    EXPECT_EQ(second->note, "");
    EXPECT_EQ(received, (std::vector<std::vector<std::string>>{{"vellumtide", "--autostart", "ünï"}}));
}

TEST_F(SingleInstance, launches_during_the_first_ones_slow_start_are_passed_on_in_order) {
    InstanceClaim first = claim_single_instance(name, {});
    // The first program is still starting and passes nothing on yet; the launches end at once all the same.
    EXPECT_FALSE(claim_single_instance(name, {"early"}).primary);
    EXPECT_FALSE(claim_single_instance(name, {"later"}).primary);
    desktop.fake_loop().run_posted();
    EXPECT_TRUE(received.empty());

    first.instance->listen(record());
    pump_until(desktop.fake_loop(), [&] { return received.size() == 2; });
    EXPECT_EQ(received, (std::vector<std::vector<std::string>>{{"early"}, {"later"}}));
}

TEST_F(SingleInstance, each_display_has_its_own_program) {
    InstanceClaim first = claim_single_instance(name, {});
    ScopedEnv other("DISPLAY", ":71/../x");  // nothing in $DISPLAY leads out of the runtime folder
    InstanceClaim other_display = claim_single_instance(name, {});
    EXPECT_TRUE(first.primary && first.instance);
    EXPECT_TRUE(other_display.primary && other_display.instance);
    EXPECT_EQ(instance_socket_path(name), runtime / "com.example.clock-:71_.._x.socket");
}

TEST_F(SingleInstance, name_is_free_again_once_the_first_is_gone) {
    { InstanceClaim first = claim_single_instance(name, {}); }
    EXPECT_FALSE(fs::exists(instance_socket_path(name)));
    InstanceClaim again = claim_single_instance(name, {});
    EXPECT_TRUE(again.primary);
    EXPECT_TRUE(again.instance);
}

// A program killed outright leaves its socket file; the lock died with it, so the next launch starts.
TEST_F(SingleInstance, a_socket_left_by_a_crash_does_not_stop_the_next_start) {
    const pid_t crashed = ::fork();
    if (crashed == 0) {
        InstanceClaim claim = claim_single_instance(name, {});
        ::_exit(claim.instance ? 0 : 1);  // no destructor runs: the socket file stays
    }
    ASSERT_EQ(exit_status(crashed), 0);
    ASSERT_TRUE(fs::exists(instance_socket_path(name)));

    InstanceClaim next = claim_single_instance(name, {"x"});
    EXPECT_TRUE(next.primary);
    EXPECT_TRUE(next.instance);
}

TEST_F(SingleInstance, hostile_peers_are_ignored_and_the_listener_keeps_serving) {
    InstanceClaim first = claim_single_instance(name, {});
    first.instance->listen(record());
    const std::string deep = std::string(9000, '[') + std::string(9000, ']');
    const std::string messages[] = {"{\"rm\":1}", "[1]", "not json", deep, std::string(300 * 1024, ' ')};
    for (const std::string& message : messages) {
        const int fd = connect_raw(instance_socket_path(name));
        ASSERT_GE(fd, 0);
        (void)!::send(fd, message.data(), message.size(), MSG_NOSIGNAL);
        ::shutdown(fd, SHUT_WR);
        char answer[8];
        EXPECT_LE(::read(fd, answer, sizeof answer), 0) << message.substr(0, 20);  // closed without "ok"
        ::close(fd);
    }

    std::optional<InstanceClaim> second;
    std::thread launcher([&] { second = claim_single_instance(name, {"x"}); });
    pump_until(desktop.fake_loop(), [&] { return !received.empty(); });
    launcher.join();
    EXPECT_FALSE(second->primary);
    EXPECT_EQ(received, (std::vector<std::vector<std::string>>{{"x"}}));
}

TEST_F(SingleInstance, a_slow_peer_does_not_hold_up_the_next_launch) {
    InstanceClaim first = claim_single_instance(name, {});
    first.instance->listen(record());
    // It has begun a message and sends the rest a byte at a time, slower than anyone waits.
    const int slow = connect_raw(instance_socket_path(name));
    ASSERT_GE(slow, 0);
    ASSERT_EQ(::send(slow, "[", 1, MSG_NOSIGNAL), 1);

    std::optional<InstanceClaim> second;
    std::thread launcher([&] { second = claim_single_instance(name, {"next"}); });
    pump_until(desktop.fake_loop(), [&] { return !received.empty(); });
    launcher.join();
    EXPECT_FALSE(second->primary);
    EXPECT_EQ(received, (std::vector<std::vector<std::string>>{{"next"}}));
    // The slow one is still connected: the next launch did not wait for it.
    EXPECT_EQ(::send(slow, "\"", 1, MSG_NOSIGNAL), 1);
    ::close(slow);
}

// Something holds the lock but never answers (a program hung at start): the launch neither waits without
// end nor starts a second program.
TEST_F(SingleInstance, a_running_program_that_does_not_answer_ends_the_launch_in_time) {
    const fs::path lock = runtime / "com.example.clock-:70.lock";
    const int holder = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);

    const InstanceClaim launch = claim_single_instance(name, {"x"});
    EXPECT_FALSE(launch.primary);
    EXPECT_FALSE(launch.instance);
    EXPECT_NE(launch.note.find("did not take this launch's request in time"), std::string::npos)
        << launch.note;
    ::close(holder);
}

TEST_F(SingleInstance, another_user_cannot_reach_the_running_program) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    InstanceClaim first = claim_single_instance(name, {});
    first.instance->listen(record());
    const fs::path socket = instance_socket_path(name);
    // Our runtime folder is closed to the other user: it can neither connect nor take the name.
    const pid_t child = as_another_user([&socket] {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, socket.c_str(), sizeof addr.sun_path - 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) return 1;
        if (errno != EACCES) return 2;
        return ::unlink(socket.c_str()) == 0 ? 3 : 0;
    });
    EXPECT_EQ(exit_status(child), 0);
    for (int i = 0; i < 50; ++i) desktop.fake_loop().run_posted();
    EXPECT_TRUE(received.empty());
}

// Without $XDG_RUNTIME_DIR the user's own folder in the temporary folder stands in; when another user
// made that one first, nothing there can be trusted, and the program runs on its own.
TEST_F(SingleInstance, a_runtime_folder_planted_by_another_user_is_not_used) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    runtime_env.reset();
    ScopedEnv no_runtime("XDG_RUNTIME_DIR", "");
    ScopedEnv tmp("TMPDIR", runtime.string());
    ::chmod(runtime.c_str(), 01777);  // a temporary folder shared by everyone
    const fs::path planted = runtime / ("vellumtide-" + std::to_string(::getuid()));
    const pid_t child = as_another_user([&planted] { return ::mkdir(planted.c_str(), 0700) == 0 ? 0 : 1; });
    ASSERT_EQ(exit_status(child), 0);

    const InstanceClaim claim = claim_single_instance(name, {});
    EXPECT_TRUE(claim.primary);
    EXPECT_FALSE(claim.instance);
    EXPECT_NE(claim.note.find("no private runtime folder"), std::string::npos) << claim.note;
}

}  // namespace
}  // namespace vt::platform
