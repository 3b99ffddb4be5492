#include "feeds/fullscreen.h"

#include <gtest/gtest.h>

namespace vt::feeds {
namespace {

using platform::ClientKind;
using platform::ClientWindow;

const std::vector<MonitorInfo> kMonitors = {
    {"HDMI-1", "m0", "", 0, 0, 1920, 1080, 1.0, true},
    {"DP-1", "m1", "", 1920, 0, 2560, 1440, 1.0, false},
};
constexpr std::int64_t kOwnPid = 100;

ClientWindow window(std::int32_t x, std::int32_t y, std::uint32_t w, std::uint32_t h) {
    ClientWindow window;
    window.id = 1;
    window.pid = 200;
    window.x = x;
    window.y = y;
    window.w = w;
    window.h = h;
    return window;
}

template <class Change>
ClientWindow with(ClientWindow w, Change change) {
    change(w);
    return w;
}

TEST(CoveringWindows, WhichWindowsFillTheirMonitor) {
    struct Case {
        const char* what;
        ClientWindow window;
        std::optional<std::string> key;
    };
    const Case cases[] = {
        {"borderless, exactly the second monitor", window(1920, 0, 2560, 1440), "DP-1"},
        {"larger than the monitor every way", window(-10, -10, 1940, 1100), "HDMI-1"},
        {"maximised, stops at a panel", window(0, 0, 1920, 1050), std::nullopt},
        {"full screen by state, frame not yet sized",
         with(window(0, 30, 1920, 1000), [](auto& w) { w.fullscreen = true; }), "HDMI-1"},
        {"minimised", with(window(0, 0, 1920, 1080), [](auto& w) { w.hidden = true; }), std::nullopt},
        {"our own window", with(window(0, 0, 1920, 1080), [](auto& w) { w.pid = kOwnPid; }), std::nullopt},
        {"a desktop window", with(window(0, 0, 1920, 1080), [](auto& w) { w.kind = ClientKind::Desktop; }),
         std::nullopt},
        {"a dock", with(window(0, 0, 1920, 1080), [](auto& w) { w.kind = ClientKind::Dock; }), std::nullopt},
        {"unknown process still counts", with(window(0, 0, 1920, 1080), [](auto& w) { w.pid = 0; }),
         "HDMI-1"},
        {"spans both: counts for the monitor it lies on most", window(0, 0, 4480, 1440), "DP-1"},
        {"off every monitor", window(5000, 0, 1920, 1080), std::nullopt},
    };
    for (const Case& c : cases) {
        std::vector<WindowCover> covers = covering_windows({c.window}, kMonitors, kOwnPid);
        if (c.key) {
            ASSERT_EQ(covers.size(), 1u) << c.what;
            EXPECT_EQ(covers[0].monitor_key, *c.key) << c.what;
        } else {
            EXPECT_TRUE(covers.empty()) << c.what;
        }
    }
}

TEST(CoveringWindows, TwoOnOneMonitorGiveOneKey) {
    std::vector<WindowCover> covers =
        covering_windows({window(0, 0, 1920, 1080), window(0, 0, 1920, 1080)}, kMonitors, kOwnPid);
    EXPECT_EQ(covers.size(), 2u);  // each window is reported, for drawing decisions
    EXPECT_EQ(covered_monitor_keys(covers), (std::unordered_set<std::string>{"HDMI-1"}));
}

}  // namespace
}  // namespace vt::feeds
