#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/fake/fake_desktop.h"

namespace vt::platform {
namespace {

TEST(CallMain, runs_inline_on_the_main_thread) {
    fake::FakeDesktop desktop;
    int ran = 0;
    call_main([&] { ++ran; });
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(call_main_for([] { return 7; }), 7);
}

TEST(CallMain, from_another_thread_waits_for_the_main_thread) {
    fake::FakeDesktop desktop;
    std::atomic<bool> returned{false};
    std::thread::id ran_on;
    std::thread worker([&] {
        ran_on = call_main_for([] { return std::this_thread::get_id(); });
        returned = true;
    });
    // The worker is blocked until the main thread runs its task.
    while (desktop.fake_loop().run_posted() == 0) std::this_thread::yield();
    worker.join();
    EXPECT_TRUE(returned);
    EXPECT_EQ(ran_on, std::this_thread::get_id());
}

TEST(ExitRequest, hook_can_refuse_a_request_without_a_code_but_handlers_see_a_granted_one) {
    fake::FakeDesktop desktop;
    auto& loop = desktop.fake_loop();
    bool quitting = false;
    std::vector<int> exits;
    loop.set_exit_hook([&](std::optional<int> code) { return code.has_value() || quitting; });
    loop.on_exit([&](int code) { exits.push_back(code); });

    loop.request_exit(std::nullopt);
    EXPECT_FALSE(loop.exit_code());
    loop.request_exit(3);
    EXPECT_EQ(loop.exit_code(), 3);
    EXPECT_EQ(exits, std::vector<int>{3});
}

TEST(Fatal, ends_the_process_at_once_with_the_text_on_stderr) {
    EXPECT_EXIT(fatal("lock poisoned"), testing::ExitedWithCode(101), "lock poisoned");
}

}  // namespace
}  // namespace vt::platform
