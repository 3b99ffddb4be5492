/*
 * Tests the two checks that place full-screen programs. covering_windows turns a window list into
 * covers, one per window and monitor it fills, and covered_monitor_keys collapses those covers
 * into a set of monitor keys. windows_under_others walks a bottom-to-top stacking and reports the
 * face windows hidden by the union of what lies above them. The rows build every window from one
 * base window with a small change, so each row shows a single rule.
 */
#include "feeds/fullscreen.h"

#include <gtest/gtest.h>

namespace vt::feeds {
namespace {

using platform::ClientKind;
using platform::ClientWindow;

// Two monitors side by side: HDMI-1 at the origin, 1920 by 1080, and DP-1 from x 1920, 2560 by
// 1440, so together they end at x 4480.
const std::vector<MonitorInfo> kMonitors = {
    {"HDMI-1", "m0", "", 0, 0, 1920, 1080, 1.0, true},
    {"DP-1", "m1", "", 1920, 0, 2560, 1440, 1.0, false},
};
// Windows from window() carry pid 200, so only rows that set this pid test the skipping of the
// program's own windows.
constexpr std::int64_t kOwnPid = 100;

// Every window built here shares id 1 and pid 200; tests that need distinct ids go through
// window_id.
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

// Takes the window by value, so the change lands on a copy and the base window stays usable in
// other rows.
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
    // Spanning row, worked: 4480 by 1440 overlaps HDMI-1 by 1920×1080 = 2,073,600 pixels and DP-1
    // by 2560×1440 = 3,686,400, so only DP-1 gets the cover although both are filled. The
    // larger-every-way row reaches into DP-1 by a 10-pixel strip only, so HDMI-1 wins. The
    // maximised window is 30 pixels short. Docks and desktop windows are skipped here, though a
    // dock does cover in windows_under_others.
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
        // Each row passes a single window, so at most one cover is expected on these monitors.
        std::vector<WindowCover> covers = covering_windows({c.window}, kMonitors, kOwnPid);
        if (c.key) {
            // ASSERT ends the test before covers[0] is read when the count is wrong.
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
    // The two identical windows give two covers but one key, since the set drops the duplicate.
    EXPECT_EQ(covered_monitor_keys(covers), (std::unordered_set<std::string>{"HDMI-1"}));
}

TEST(CoveringWindows, AWindowOverMirroredMonitorsCoversEach) {
    // Meta-0 and Meta-1 share one rectangle, as mirrored outputs do; Meta-2 lies to their right.
    const std::vector<MonitorInfo> mirrored = {
        {"Meta-0", "m0", "", 0, 0, 1920, 1080, 1.0, true},
        {"Meta-1", "m1", "", 0, 0, 1920, 1080, 1.0, false},
        {"Meta-2", "m2", "", 1920, 0, 1920, 1080, 1.0, false},
    };
    // A window filling the shared rectangle yields a cover for each of the two monitors it fills,
    // while Meta-2 gets none.
    EXPECT_EQ(covered_monitor_keys(covering_windows({window(0, 0, 1920, 1080)}, mirrored, kOwnPid)),
              (std::unordered_set<std::string>{"Meta-0", "Meta-1"}));
}

// Copies w and replaces its id, so the face and the see-through window can be told apart from the
// default id 1.
ClientWindow window_id(std::uint64_t id, ClientWindow w) {
    w.id = id;
    return w;
}

TEST(WindowsUnderOthers, WhichStackingsCoverAFace) {
    // Id 7 is passed below as the only face id.
    const ClientWindow face = window_id(7, window(0, 0, 1920, 1080));
    const std::uint64_t kClear = 9;
    struct Case {
        const char* what;
        std::vector<ClientWindow> stacking;  // bottom to top
        bool covered;
    };
    // Only windows after the face in a stacking count. The title-bar row puts the client area at y
    // 24 with a 24-pixel top frame, so the frame reaches y 0. The shadow row shrinks a window at
    // -20,-20 by 30 on each side, leaving it to start at x 10 and y 10, short of the face. The
    // 959-wide tile leaves column 1919 open, and the 900-wide half leaves a 60-pixel gap.
    const Case cases[] = {
        {"alone", {face}, false},
        {"maximised window above", {face, window(0, 0, 1920, 1080)}, true},
        {"larger window above", {face, window(-8, -30, 1940, 1120)}, true},
        {"same window below it", {window(0, 0, 1920, 1080), face}, false},
        {"maximised to a panel, the panel above too",
         {face, window(0, 0, 1920, 1040),
          with(window(0, 1040, 1920, 40), [](auto& w) { w.kind = ClientKind::Dock; })},
         true},
        {"maximised, decorated: its title bar covers the top",
         {face, with(window(0, 24, 1920, 1056), [](auto& w) { w.frame.top = 24; })},
         true},
        {"a shadow drawn inside the window does not cover",
         {face, with(window(-20, -20, 1960, 1120),
                     [](auto& w) {
                         w.shadow = {30, 30, 30, 30};
                     })},
         false},
        {"two halves together", {face, window(0, 0, 960, 1080), window(960, 0, 960, 1080)}, true},
        {"four tiles, one a pixel short",
         {face, window(0, 0, 960, 540), window(960, 0, 960, 540), window(0, 540, 960, 540),
          window(960, 540, 959, 540)},
         false},
        {"a gap between two", {face, window(0, 0, 900, 1080), window(960, 0, 960, 1080)}, false},
        {"one on each side, the face in the middle",
         {window(0, 0, 1920, 540), face, window(0, 540, 1920, 540)},
         false},
        {"minimised above", {face, with(window(0, 0, 1920, 1080), [](auto& w) { w.hidden = true; })}, false},
        {"desktop icons above",
         {face, with(window(0, 0, 1920, 1080), [](auto& w) { w.kind = ClientKind::Desktop; })},
         false},
        {"a see-through window of ours above", {face, window_id(kClear, window(0, 0, 1920, 1080))}, false},
        {"the face itself hidden",
         {with(face, [](auto& w) { w.hidden = true; }), window(0, 0, 1920, 1080)},
         false},
        {"the face not in the list", {window(0, 0, 1920, 1080)}, false},
    };
    for (const Case& c : cases) {
        // The result holds only the ids of covered faces, with kClear's window ignored as a cover.
        std::unordered_set<std::uint64_t> under = windows_under_others(c.stacking, {7}, {kClear});
        EXPECT_EQ(under.count(7) == 1, c.covered) << c.what;
    }
}

TEST(WindowsUnderOthers, EachFaceAgainstWhatLiesAboveIt) {
    // A wallpaper window at the bottom, a clock window above it and a smaller window on top.
    const std::vector<ClientWindow> stacking = {window_id(1, window(0, 0, 1920, 1080)),
                                                window_id(2, window(0, 0, 1920, 1080)),
                                                window_id(3, window(100, 100, 400, 300))};
    // Face 1 lies under face 2, which fills the same area, while face 2 has only the 400 by 300
    // window above it, so a face also covers the faces below it.
    EXPECT_EQ(windows_under_others(stacking, {1, 2}, {}), (std::unordered_set<std::uint64_t>{1}));
}

}  // namespace
}  // namespace vt::feeds
