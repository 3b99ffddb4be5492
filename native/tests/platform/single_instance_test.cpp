#include "platform/single_instance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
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

TEST(SingleInstance, garbage_from_a_peer_is_ignored_and_the_listener_keeps_serving) {
    fake::FakeDesktop desktop;
    const std::string name = unique_name();
    InstanceClaim first = claim_single_instance(name, {});
    std::vector<std::vector<std::string>> received;
    first.instance->listen([&](std::vector<std::string> args) { received.push_back(std::move(args)); });

    // A raw client that sends something that is not a list of texts.
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string abstract = instance_socket_name(name);
    std::memcpy(addr.sun_path + 1, abstract.data(), abstract.size());
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr),
                        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + abstract.size())),
              0);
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

}  // namespace
}  // namespace vt::platform
