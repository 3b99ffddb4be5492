#include "platform/single_instance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "platform/fake/fake_desktop.h"

namespace vt::platform {
namespace {

std::string unique_name() {
    return "vt-test-" + std::to_string(::getpid()) + "-" + std::to_string(rand());
}

// Runs main-thread work until `done` or a generous limit (the hand-over crosses a thread).
template <class Done>
void pump_until(fake::FakeLoop& loop, Done done) {
    for (int i = 0; i < 2000 && !done(); ++i) {
        loop.run_posted();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

TEST(SingleInstance, second_launch_hands_its_arguments_to_the_first) {
    fake::FakeDesktop desktop;
    const std::string name = unique_name();
    InstanceClaim first = claim_single_instance(name, {"vellumtide"});
    ASSERT_TRUE(first.primary);
    ASSERT_TRUE(first.instance);
    std::vector<std::vector<std::string>> received;
    first.instance->listen([&](std::vector<std::string> args) { received.push_back(std::move(args)); });

    std::optional<InstanceClaim> second;
    std::thread launcher([&] { second = claim_single_instance(name, {"vellumtide", "--autostart", "ünï"}); });
    pump_until(desktop.fake_loop(), [&] { return !received.empty(); });
    launcher.join();

    EXPECT_FALSE(second->primary);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], (std::vector<std::string>{"vellumtide", "--autostart", "ünï"}));
}

TEST(SingleInstance, a_launch_during_the_first_ones_slow_start_still_hands_over) {
    fake::FakeDesktop desktop;
    const std::string name = unique_name();
    InstanceClaim first = claim_single_instance(name, {});
    std::vector<std::vector<std::string>> received;

    std::optional<InstanceClaim> second;
    std::thread launcher([&] { second = claim_single_instance(name, {"early"}); });
    // The first program is still starting and takes no hand-overs yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    first.instance->listen([&](std::vector<std::string> args) { received.push_back(std::move(args)); });
    pump_until(desktop.fake_loop(), [&] { return !received.empty(); });
    launcher.join();

    EXPECT_FALSE(second->primary);  // never a second running program
    EXPECT_EQ(received, (std::vector<std::vector<std::string>>{{"early"}}));
}

TEST(SingleInstance, each_display_has_its_own_program) {
    fake::FakeDesktop desktop;
    const std::string name = unique_name();
    const char* saved = std::getenv("DISPLAY");
    const std::string before = saved ? saved : "";
    ::setenv("DISPLAY", ":71", 1);
    InstanceClaim first = claim_single_instance(name, {});
    ::setenv("DISPLAY", ":72", 1);
    InstanceClaim other_display = claim_single_instance(name, {});
    saved ? ::setenv("DISPLAY", before.c_str(), 1) : ::unsetenv("DISPLAY");
    EXPECT_TRUE(first.primary && first.instance);
    EXPECT_TRUE(other_display.primary && other_display.instance);
}

TEST(SingleInstance, name_is_free_again_once_the_first_is_gone) {
    fake::FakeDesktop desktop;
    const std::string name = unique_name();
    { InstanceClaim first = claim_single_instance(name, {}); }
    InstanceClaim again = claim_single_instance(name, {});
    EXPECT_TRUE(again.primary);
    EXPECT_TRUE(again.instance);
}

struct Address {
    sockaddr_un addr{};
    socklen_t len = 0;
};

// The abstract address the program claims for `name`.
Address address_of(const std::string& name) {
    Address a;
    a.addr.sun_family = AF_UNIX;
    const std::string abstract = instance_socket_name(name);
    std::memcpy(a.addr.sun_path + 1, abstract.data(), abstract.size());
    a.len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + abstract.size());
    return a;
}

TEST(SingleInstance, garbage_from_a_peer_is_ignored_and_the_listener_keeps_serving) {
    fake::FakeDesktop desktop;
    const std::string name = unique_name();
    InstanceClaim first = claim_single_instance(name, {});
    std::vector<std::vector<std::string>> received;
    first.instance->listen([&](std::vector<std::string> args) { received.push_back(std::move(args)); });

    // A raw client that sends something that is not a list of texts.
    const Address address = address_of(name);
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address.addr), address.len), 0);
    ASSERT_GT(::write(fd, "{\"rm\":1}", 8), 0);
    ::shutdown(fd, SHUT_WR);
    char answer[8];
    EXPECT_EQ(::read(fd, answer, sizeof answer), 0);  // closed without "ok"
    ::close(fd);

    std::optional<InstanceClaim> second;
    std::thread launcher([&] { second = claim_single_instance(name, {"x"}); });
    pump_until(desktop.fake_loop(), [&] { return !received.empty(); });
    launcher.join();
    EXPECT_FALSE(second->primary);
    EXPECT_EQ(received, (std::vector<std::vector<std::string>>{{"x"}}));
}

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

TEST(SingleInstance, another_users_launch_is_not_taken) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    fake::FakeDesktop desktop;
    const std::string name = unique_name();
    InstanceClaim first = claim_single_instance(name, {});
    std::vector<std::vector<std::string>> received;
    first.instance->listen([&](std::vector<std::string> args) { received.push_back(std::move(args)); });

    const Address address = address_of(name);
    // The other user's launch connects to our name and sends well-formed arguments; 0: no "ok" came back.
    const pid_t child = as_another_user([&address] {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address.addr), address.len) != 0) return 2;
        if (::write(fd, "[\"--evil\"]", 10) != 10) return 3;
        ::shutdown(fd, SHUT_WR);
        char answer[8];
        return ::read(fd, answer, sizeof answer) == 0 ? 0 : 1;
    });
    pump_until(desktop.fake_loop(), [&] { return ::waitpid(child, nullptr, WNOHANG) != 0; });
    EXPECT_EQ(exit_status(child), 0);
    for (int i = 0; i < 50; ++i) desktop.fake_loop().run_posted();
    EXPECT_TRUE(received.empty());
}

TEST(SingleInstance, a_name_held_by_another_user_is_sent_nothing) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    fake::FakeDesktop desktop;
    const std::string name = unique_name();
    const Address address = address_of(name);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    // The other user squats on our name and reports how many bytes the one peer it accepts sends.
    const pid_t child = as_another_user([&address, &ready] {
        const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::bind(listener, reinterpret_cast<const sockaddr*>(&address.addr), address.len) != 0 ||
            ::listen(listener, 1) != 0) {
            return 2;
        }
        (void)!::write(ready[1], "r", 1);
        const int peer = ::accept(listener, nullptr, nullptr);
        char buffer[256];
        const ssize_t got = ::read(peer, buffer, sizeof buffer);
        return got == 0 ? 0 : 1;
    });
    char signal = 0;
    ASSERT_EQ(::read(ready[0], &signal, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);

    InstanceClaim claim = claim_single_instance(name, {"vellumtide", "--secret"});
    EXPECT_TRUE(claim.primary);    // runs on its own
    EXPECT_FALSE(claim.instance);  // without taking hand-overs on a name it does not own
    EXPECT_EQ(exit_status(child), 0);
}

}  // namespace
}  // namespace vt::platform
