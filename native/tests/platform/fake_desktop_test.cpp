/*
 * Tests the fake desktop's windows and bridge. A close goes through the window's handler, which
 * may refuse it, before the window is destroyed. Commands answer either at once or after the fake
 * loop runs its pool and main queue, and emitted events are kept in order for inspection.
 */
#include "platform/fake/fake_desktop.h"

#include <gtest/gtest.h>

namespace vt::platform {
namespace {

// A hidden window on the clock page; its URL is that page under the app's scheme and host.
WindowOptions options_for(const std::string& label) {
    WindowOptions o;
    o.label = label;
    o.page = "/face.html?role=clock";
    o.visible = false;
    return o;
}

TEST(FakeWindows, close_asks_first_and_destroy_tells_the_handler) {
    fake::FakeDesktop desktop;
    auto& windows = desktop.fake_windows();
    ASSERT_TRUE(windows.create(options_for("main")));
    EXPECT_FALSE(windows.create(options_for("main")));  // labels are unique
    EXPECT_EQ(windows.url("main"), "vellumtide://app/face.html?role=clock");

    std::vector<WindowEventKind> seen;
    bool keep_open = true;
    windows.set_event_handler("main", [&](WindowEvent& e) {
        seen.push_back(e.kind);
        if (e.kind == WindowEventKind::CloseRequested) e.prevent_close = keep_open;
    });
    // keep_open is true here, so the first close is refused and the window stays. The second close
    // destroys it, which adds Destroyed.
    windows.close("main");
    EXPECT_TRUE(windows.exists("main"));
    keep_open = false;
    windows.close("main");
    EXPECT_FALSE(windows.exists("main"));
    EXPECT_EQ(seen,
              (std::vector<WindowEventKind>{WindowEventKind::CloseRequested, WindowEventKind::CloseRequested,
                                            WindowEventKind::Destroyed}));
    EXPECT_FALSE(windows.show("main"));  // operations on a missing label report false
}

TEST(FakeBridge, task_commands_answer_once_the_pool_and_main_queue_ran) {
    fake::FakeDesktop desktop;
    auto& bridge = desktop.fake_bridge();
    bridge.set_command_handler([&](const CommandCall& call, Reply reply) {
        if (call.name == "now") return reply.resolve(call.label);
        // The reply is copied into the pool task and again into the main-thread task, and it
        // resolves only when both have run.
        run_in_pool([reply] { post_main([reply] { reply.resolve("later"); }); });
    });
    EXPECT_EQ(bridge.invoke("now", {}, "clock-m0")->value().value, "clock-m0");
    auto later = bridge.invoke("task", {}, "main");
    EXPECT_FALSE(later->has_value());
    desktop.fake_loop().run_pool();
    ASSERT_TRUE(later->has_value());
    EXPECT_EQ((*later)->value, "later");

    bridge.emit("desk", {{"t", "state"}});
    bridge.emit_to("mini", "face", {{"opacity", 1.0}});
    const auto events = bridge.events();
    ASSERT_EQ(events.size(), 2u);
    // Events are kept in emit order, so the targeted one is second.
    EXPECT_EQ(events[1].target, "mini");
}

}  // namespace
}  // namespace vt::platform
