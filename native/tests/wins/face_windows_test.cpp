/*
 * Tests FaceWindowSet, which builds, places, navigates, hides and closes the clock, wallpaper,
 * mini and saver windows, using fake desktop, monitor and window-manager objects. FaceFixture
 * wires one app, the fakes and a FaceWindowSet together. Its tell callback records, for each
 * notification, whether any face window existed, and the fake journal lets tests count how often a
 * window was created, destroyed or navigated. Most tests change settings or runtime state under
 * its lock, call sync_clock_windows, sync_mini_window or set_saver again, and compare labels,
 * window options, urls and emitted events. Free helpers for placement, off-monitor detection,
 * window-manager stacking and saturating conversion are checked directly.
 */
#include "wins/face_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "platform/fake/fake_desktop.h"
#include "platform/fake/fake_shell_services.h"
#include "platform/saturate.h"
#include "wins/face_window_plan.h"
#include "wins/put_back.h"

namespace vt::wins {
namespace {

using platform::DisplayMonitor;
using platform::PhysicalPosition;
using platform::WindowEvent;
using platform::WindowEventKind;

// Two monitors side by side: HDMI-1 (primary, m0) and DP-1 (m1), scale 1.
const std::vector<DisplayMonitor> kTwoMonitors = {{"HDMI-1", 0, 0, 1920, 1080, 1.0, true},
                                                  {"DP-1", 1920, 0, 1280, 1024, 1.0, false}};

// An entry with only its mode set; every other MonitorCfg field keeps its default.
MonitorCfg mode(const std::string& m) {
    MonitorCfg cfg;
    cfg.mode = m;
    return cfg;
}

struct FaceFixture {
    // The two monitors are set before any sync; tests call monitors.set again to simulate monitors
    // changing.
    explicit FaceFixture(Settings settings = {}) : app(make_app("/nonexistent", std::move(settings), {})) {
        monitors.set(kTwoMonitors);
    }

    platform::fake::FakeWindows& windows() { return desktop.fake_windows(); }
    // Throws instead of returning null, so a missing window fails the test with its label instead
    // of dereferencing null.
    const platform::fake::FakeWindow& window(const std::string& label) {
        const platform::fake::FakeWindow* w = windows().find(label);
        if (!w) throw std::runtime_error("no window " + label);
        return *w;
    }
    std::vector<std::string> labels() { return windows().labels(); }
    std::map<std::string, std::string> urls() {
        // Copies rt.urls while holding the lock, then into an ordered map so comparisons do not
        // depend on the source container's order.
        auto urls = with_lock(app->rt, [](const Runtime& rt) { return rt.urls; });
        return {urls.begin(), urls.end()};
    }
    void change(const std::function<void(Settings&)>& edit) { with_lock(app->settings, edit); }
    // Counts journal entries equal to op, such as "create clock-m0"; the journal records each fake
    // window call as operation then label.
    int count(const std::string& op) {
        auto journal = windows().journal();
        return static_cast<int>(std::count(journal.begin(), journal.end(), op));
    }
    std::vector<platform::fake::EmittedEvent> events(const std::string& name) {
        std::vector<platform::fake::EmittedEvent> found;
        for (auto& e : desktop.fake_bridge().events()) {
            if (e.event == name) found.push_back(e);
        }
        return found;
    }

    platform::fake::FakeDesktop desktop;
    platform::fake::FakeMonitors monitors;
    platform::fake::FakeWindowManager window_manager;
    AppHandle app;
    // For each change told: whether a face window existed at that moment.
    std::vector<bool> told_with_faces;
    // Members initialise in declaration order, so desktop, monitors and window_manager exist
    // before faces takes them. The language lambda yields the lang=en seen in every page. The last
    // lambda is the tell callback, which runs any_face_window over the labels present at that
    // moment.
    FaceWindowSet faces{desktop.windows(),
                        monitors,
                        desktop.bridge(),
                        window_manager,
                        [](const std::string&) { return "en"; },
                        [this] { told_with_faces.push_back(any_face_window(windows().labels())); }};
};

// HDMI-1 shows a full-screen clock with the default look, which the URLs show as face=flip. DP-1
// shows a wallpaper with its own look (same = false) and the analog face.
Settings clock_and_wallpaper() {
    Settings settings;
    settings.layout.monitors["HDMI-1"] = mode("clock");
    settings.layout.monitors["DP-1"] = mode("wallpaper");
    settings.layout.monitors["DP-1"].same = false;
    settings.layout.monitors["DP-1"].look.face = "analog";
    return settings;
}

TEST(ClockWindows, EachMonitorGetsItsKindOfWindowAtItsOwnPlace) {
    FaceFixture f(clock_and_wallpaper());
    f.faces.sync_clock_windows(f.app);

    // A label is the role plus the monitor index: in this layout m0 is HDMI-1 and m1 is DP-1.
    EXPECT_EQ(f.labels(), (std::vector<std::string>{"clock-m0", "wall-m1"}));
    const auto& clock = f.window("clock-m0");
    // The query carries role, language, the default 24-hour, seconds and date flags, and the face.
    // Clock and wallpaper pages end in embed=1, whereas the mini page has transparent=1.
    EXPECT_EQ(clock.options.page, "/face.html?role=clock&lang=en&h24=1&sec=1&date=1&face=flip&embed=1");
    EXPECT_TRUE(clock.fullscreen && clock.visible);
    EXPECT_FALSE(clock.options.desktop || clock.options.always_on_top || clock.options.focus);
    EXPECT_FALSE(clock.options.decorations || clock.options.resizable || clock.options.transparent);
    EXPECT_TRUE(clock.options.skip_taskbar && clock.options.focusable);
    EXPECT_EQ(clock.options.web_process_group, kFaceProcessGroup);

    const auto& wall = f.window("wall-m1");
    EXPECT_EQ(wall.options.page, "/face.html?role=wall&lang=en&h24=1&sec=1&date=1&face=analog&embed=1");
    // The wallpaper is a desktop-type window sized to DP-1 exactly, never made full screen.
    EXPECT_TRUE(wall.options.desktop && wall.visible);
    EXPECT_FALSE(wall.fullscreen || wall.options.focusable);
    EXPECT_EQ((std::pair{wall.position.x, wall.position.y}), (std::pair{1920, 0}));
    EXPECT_EQ((std::pair{wall.size.w, wall.size.h}), (std::pair{1280u, 1024u}));
    // Placed before it is made full screen: full screen happens on the monitor holding the window.
    auto journal = f.windows().journal();
    // Index of the first journal entry equal to op, or journal.size() when there is none.
    auto at = [&](const std::string& op) {
        return std::find(journal.begin(), journal.end(), op) - journal.begin();
    };
    EXPECT_LT(at("set_position clock-m0"), at("fullscreen clock-m0"));
    EXPECT_LT(at("show clock-m0"), at("fullscreen clock-m0"));

    // One stored address per live face window, and the last desk event announces the state.
    EXPECT_EQ(f.urls().size(), 2u);
    ASSERT_FALSE(f.events("desk").empty());
    EXPECT_EQ(f.events("desk").back().payload["t"], "state");
}

TEST(ClockWindows, OnlyAChangedAddressNavigates) {
    FaceFixture f(clock_and_wallpaper());
    f.faces.sync_clock_windows(f.app);
    // A widget change leaves both page addresses unchanged, so neither window navigates.
    f.change([](Settings& s) { s.widgets.sys = true; });
    f.faces.sync_clock_windows(f.app);
    EXPECT_EQ(f.count("navigate clock-m0") + f.count("navigate wall-m1"), 0);

    // A time zone on DP-1's own look changes only the wallpaper's address. That window navigates
    // once, to a URL with the zone percent-encoded.
    f.change([](Settings& s) { s.layout.monitors["DP-1"].look.tz = "Asia/Seoul"; });
    f.faces.sync_clock_windows(f.app);
    EXPECT_EQ(f.count("navigate clock-m0"), 0);
    EXPECT_EQ(f.count("navigate wall-m1"), 1);
    EXPECT_EQ(f.window("wall-m1").url,
              "vellumtide://app/"
              "face.html?role=wall&lang=en&h24=1&sec=1&date=1&face=analog&tz=Asia%2FSeoul&embed=1");
    EXPECT_EQ(f.count("create wall-m1"), 1);  // navigated, not rebuilt
}

TEST(ClockWindows, SettingsSwitchAndMonitorsDecideWhichWindowsLive) {
    struct Case {
        std::string name;
        std::function<void(FaceFixture&)> change;
        std::vector<std::string> labels;
    };
    // Each case starts from a fresh fixture with both windows built, applies one change and syncs
    // again.
    const std::vector<Case> cases = {
        {"clocks off",
         [](FaceFixture& f) { with_lock(f.app->rt, [](Runtime& rt) { rt.clocks = false; }); },
         {}},
        {"entry off",
         [](FaceFixture& f) { f.change([](Settings& s) { s.layout.monitors["HDMI-1"] = mode("off"); }); },
         {"wall-m1"}},
        {"entry gone",
         [](FaceFixture& f) { f.change([](Settings& s) { s.layout.monitors.erase("DP-1"); }); },
         {"clock-m0"}},
        {"clock to wallpaper",
         [](FaceFixture& f) {
             // The expected order puts the newly built wall-m0 after the surviving wall-m1.
             f.change([](Settings& s) { s.layout.monitors["HDMI-1"] = mode("wallpaper"); });
         },
         {"wall-m1", "wall-m0"}},
        {"monitor gone", [](FaceFixture& f) { f.monitors.set({kTwoMonitors[0]}); }, {"clock-m0"}},
    };
    for (const Case& c : cases) {
        FaceFixture f(clock_and_wallpaper());
        f.faces.sync_clock_windows(f.app);
        c.change(f);
        f.faces.sync_clock_windows(f.app);
        EXPECT_EQ(f.labels(), c.labels) << c.name;
        EXPECT_EQ(f.urls().size(), c.labels.size()) << c.name << ": closed windows forget their address";
    }
}

TEST(ClockWindows, RearrangedMonitorsRebuildWindowsWherePlacedForAnotherPlace) {
    FaceFixture e(clock_and_wallpaper());
    e.faces.sync_clock_windows(e.app);
    // HDMI-1 gets a larger mode: both windows keep their labels but belong somewhere else now.
    e.monitors.set({{"HDMI-1", 0, 0, 2560, 1440, 1.0, true}, {"DP-1", 2560, 0, 1280, 1024, 1.0, false}});
    e.faces.sync_clock_windows(e.app);
    // A new size for HDMI-1 moves both monitors' rectangles, so both windows are destroyed and
    // built again. The clock comes back full screen at 2560 wide, and the wallpaper moves to x
    // 2560.
    EXPECT_EQ(e.count("create clock-m0"), 2);
    EXPECT_EQ(e.count("create wall-m1"), 2);
    EXPECT_EQ((std::pair{e.window("clock-m0").size.w, e.window("wall-m1").position.x}),
              (std::pair{2560u, 2560}));
    EXPECT_TRUE(e.window("clock-m0").fullscreen);
    EXPECT_EQ(e.urls().size(), 2u);

    FaceFixture f(clock_and_wallpaper());
    f.faces.sync_clock_windows(f.app);
    // DP-1 moves to the left of HDMI-1: labels follow the order, so m0 is now DP-1 and m1 HDMI-1.
    f.monitors.set({{"HDMI-1", 0, 0, 1920, 1080, 1.0, true}, {"DP-1", -1280, 0, 1280, 1024, 1.0, false}});
    f.faces.sync_clock_windows(f.app);

    EXPECT_EQ(f.labels(), (std::vector<std::string>{"wall-m0", "clock-m1"}));
    const auto& clock = f.window("clock-m1");
    EXPECT_EQ((std::pair{clock.position.x, clock.size.w}), (std::pair{0, 1920u}));
    const auto& wall = f.window("wall-m0");
    EXPECT_EQ((std::pair{wall.position.x, wall.size.w}), (std::pair{-1280, 1280u}));
    // Each kind follows its monitor's settings, not its old label: the analog face stays with
    // DP-1.
    EXPECT_NE(wall.url.find("face=analog"), std::string::npos);

    // Monitors of one size that trade places: each label names the other monitor at the same place. A
    // window the X server still reports there serves that monitor, with its face; one a compositor took
    // along with its old monitor is built anew once at rest.
    Settings two_faces;
    // DP-2 differs from HDMI-1 only by its analog face, so the face in a URL shows which monitor a
    // window serves.
    two_faces.layout.monitors["HDMI-1"] = mode("clock");
    two_faces.layout.monitors["DP-2"] = mode("clock");
    two_faces.layout.monitors["DP-2"].same = false;
    two_faces.layout.monitors["DP-2"].look.face = "analog";
    FaceFixture g(two_faces);
    g.monitors.set({{"HDMI-1", 0, 0, 1920, 1080, 1.0, true}, {"DP-2", 1920, 0, 1920, 1080, 1.0, false}});
    g.faces.sync_clock_windows(g.app);
    g.monitors.set({{"HDMI-1", 1920, 0, 1920, 1080, 1.0, true}, {"DP-2", 0, 0, 1920, 1080, 1.0, false}});
    g.faces.sync_clock_windows(g.app);
    // After the swap neither window is rebuilt. clock-m0, still at x 0, now serves DP-2 and shows
    // the analog face, while clock-m1 serves HDMI-1 with the default face.
    EXPECT_EQ((std::pair{g.count("create clock-m0"), g.count("create clock-m1")}), (std::pair{1, 1}));
    EXPECT_NE(g.window("clock-m0").url.find("face=analog"), std::string::npos);
    EXPECT_EQ(g.window("clock-m1").url.find("face=analog"), std::string::npos);
    WindowEvent moved;
    moved.kind = WindowEventKind::Moved;
    moved.position = {1920, 0};
    // Next, clock-m0 reports a move to x 1920, off DP-2 at 0. Once it settles, it is rebuilt at x
    // 0 and keeps DP-2's face.
    g.windows().raise("clock-m0", moved);
    WindowEvent settled;
    settled.kind = WindowEventKind::Settled;
    g.windows().raise("clock-m0", settled);
    EXPECT_EQ(g.count("create clock-m0"), 2);
    EXPECT_EQ(g.window("clock-m0").position.x, 0);
    EXPECT_NE(g.window("clock-m0").url.find("face=analog"), std::string::npos);
}

TEST(ClockWindows, AClockTheWindowManagerShrankOrMovedAwayIsBuiltAnewTwiceInARowAtMost) {
    FaceFixture f(clock_and_wallpaper());
    f.faces.sync_clock_windows(f.app);
    // Settled marks a window at rest; the rebuild decisions below are made on it, not on the move
    // or resize alone.
    auto settle = [&](const std::string& label) {
        WindowEvent settled;
        settled.kind = WindowEventKind::Settled;
        f.windows().raise(label, settled);
    };
    auto move = [&](PhysicalPosition at, platform::PhysicalSize size) {
        WindowEvent moved;
        moved.kind = WindowEventKind::Moved;
        moved.position = at;
        f.windows().raise("clock-m0", moved);
        WindowEvent resized;
        resized.kind = WindowEventKind::Resized;
        resized.size = size;
        f.windows().raise("clock-m0", resized);
    };
    auto displace = [&](PhysicalPosition at, platform::PhysicalSize size) {
        move(at, size);
        settle("clock-m0");
    };
    auto rebuilt = [&] { return f.count("create clock-m0") - 1; };  // the first was its building
    // True when the clock is full screen and covers HDMI-1 exactly.
    auto in_place = [&] {
        const auto& clock = f.window("clock-m0");
        return clock.fullscreen && clock.position.x == 0 && clock.position.y == 0 && clock.size.w == 1920 &&
               clock.size.h == 1080;
    };

    settle("clock-m0");
    EXPECT_EQ(rebuilt(), 0) << "at rest where it belongs";
    // Shrunk to 1 by 1 near HDMI-1's centre counts as off its monitor, so the clock is destroyed
    // and built anew in place, still as a clock.
    displace({959, 539}, {1, 1});  // weston, an output gone
    EXPECT_EQ(rebuilt(), 1);
    EXPECT_TRUE(in_place());
    EXPECT_EQ(f.count("destroy clock-m0"), 1);
    EXPECT_NE(f.window("clock-m0").url.find("role=clock"), std::string::npos) << f.window("clock-m0").url;
    settle("clock-m0");
    EXPECT_EQ(rebuilt(), 1) << "at rest where it belongs";

    // A window manager that insists has the last word after two tries in a row.
    displace({0, 0}, {956, 1053});  // tiled
    displace({0, 0}, {956, 1053});
    displace({0, 0}, {956, 1053});
    displace({0, 0}, {956, 1053});
    displace({0, 0}, {956, 1053});
    EXPECT_EQ(rebuilt(), 3);
    // Back in place by its own doing: a later move away is rebuilt again.
    displace({0, 0}, {1920, 1080});
    displace({1920, 0}, {1920, 1080});
    EXPECT_EQ(rebuilt(), 4);

    // A compositor that takes the clock along to another monitor with no rest after it: the next sync
    // finds it there, as the X server reports it.
    settle("clock-m0");
    // A move with no Settled after it: the sync finds the clock off its monitor and rebuilds it
    // (five). A second sync does not, because the new window has not settled yet.
    move({1920, 0}, {1920, 1080});
    f.faces.sync_clock_windows(f.app);
    EXPECT_EQ(rebuilt(), 5);
    f.faces.sync_clock_windows(f.app);
    EXPECT_EQ(rebuilt(), 5) << "not again before the new window is at rest";

    // Not while it is hidden, nor once its monitor has changed: the next sync rebuilds it.
    settle("clock-m0");
    // A displacement while hidden is not acted on. After the monitors change, a displacement is
    // left for the next sync, so the count stays at five.
    f.windows().hide("clock-m0");
    displace({0, 0}, {1, 1});
    f.windows().show("clock-m0");
    f.monitors.set({{"HDMI-1", 0, 0, 2560, 1440, 1.0, true}, kTwoMonitors[1]});
    displace({0, 0}, {1, 1});
    EXPECT_EQ(rebuilt(), 5);
    // The wallpaper window is a desktop window the program never puts full screen.
    settle("wall-m1");
    EXPECT_EQ(f.count("unfullscreen wall-m1"), 1);
}

TEST(ClockWindows, OffItsMonitorIsNotCoveringAllOfIt) {
    // DP-1 spans x 1920 to 3199 and y 0 to 1023.
    const MonitorInfo right{"DP-1", "m1", "DP-1", 1920, 0, 1280, 1024};
    struct Case {
        PhysicalPosition at;
        platform::PhysicalSize size;
        bool off;
    };
    // Off means the window does not cover the whole monitor rectangle. Covering it and more still
    // counts as on, while a window one pixel narrower counts as off.
    const std::vector<Case> cases = {
        {{1920, 0}, {1280, 1024}, false},  // full screen on it
        {{0, 0}, {3200, 1024}, false},     // spread over both monitors: still covers it
        {{1920, 0}, {1, 1}, true},         // shrunk in place
        {{2559, 511}, {1, 1}, true},       // shrunk to its centre
        {{0, 0}, {1920, 1080}, true},      // on the other monitor
        {{1920, 24}, {1280, 1000}, true},  // under a panel
        {{1920, 0}, {1279, 1024}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(off_its_monitor(c.at, c.size, right), c.off) << c.at.x << "," << c.at.y << " " << c.size.w;
    }
}

TEST(ClockWindows, HiddenForAFullScreenProgramOnlyUnderHide) {
    FaceFixture f(clock_and_wallpaper());
    // rt.fs lists monitors that hold a full-screen program. Under the default full-screen action
    // the clock there hides, while the wallpaper stays.
    with_lock(f.app->rt, [](Runtime& rt) { rt.fs = {"HDMI-1", "DP-1"}; });
    f.faces.sync_clock_windows(f.app);
    EXPECT_FALSE(f.window("clock-m0").visible);
    EXPECT_TRUE(f.window("wall-m1").visible);  // a wallpaper stays

    with_lock(f.app->rt, [](Runtime& rt) { rt.fs.clear(); });
    f.faces.sync_clock_windows(f.app);
    EXPECT_TRUE(f.window("clock-m0").visible);

    with_lock(f.app->rt, [](Runtime& rt) { rt.fs = {"HDMI-1"}; });
    // With the dim action the clock stays visible beside a full-screen program.
    f.change([](Settings& s) { s.fullscreen.action = "dim"; });
    f.faces.sync_clock_windows(f.app);
    EXPECT_TRUE(f.window("clock-m0").visible);
}

TEST(ClockWindows, NoWallpaperWhereTheWindowManagerWouldNotKeepItBelow) {
    // Keyed by the name the window manager announces. The two that would not keep a desktop window
    // below give false; unknown and empty names are taken to keep it below.
    const std::pair<const char*, bool> managers[] = {
        {"wlroots wm", false},
        {"Weston WM", false},
        {"GNOME Shell", true},
        {"Mutter", true},
        {"Openbox", true},
        {"unknown", true},
        {"", true},
    };
    for (const auto& [name, keeps_below] : managers) {
        EXPECT_EQ(platform::stacking_on_screen(name), keeps_below) << name;
    }

    // Under sway its clock monitor keeps its clock; its wallpaper monitor shows nothing, and a wallpaper
    // built before the manager was known goes.
    FaceFixture f(clock_and_wallpaper());
    f.faces.sync_clock_windows(f.app);
    // A new announcement between syncs closes the existing wallpaper and drops its address.
    // Announcing one that keeps windows below builds the wallpaper again.
    f.window_manager.announced = "wlroots wm";
    f.faces.sync_clock_windows(f.app);
    EXPECT_EQ(f.labels(), std::vector<std::string>{"clock-m0"});
    EXPECT_EQ(f.urls().count("wall-m1"), 0u);
    f.window_manager.announced = "Openbox";
    f.faces.sync_clock_windows(f.app);
    EXPECT_EQ(f.labels(), (std::vector<std::string>{"clock-m0", "wall-m1"}));
}

TEST(ClockWindows, AFailedBuildIsTriedAgainNextTime) {
    FaceFixture f(clock_and_wallpaper());
    // Only one create fails, here the clock's. No address is kept for it, so the next sync builds
    // it.
    f.windows().fail_next_create();
    f.faces.sync_clock_windows(f.app);
    EXPECT_EQ(f.labels(), std::vector<std::string>{"wall-m1"});
    EXPECT_EQ(f.urls().count("clock-m0"), 0u);
    f.faces.sync_clock_windows(f.app);
    EXPECT_EQ(f.labels(), (std::vector<std::string>{"wall-m1", "clock-m0"}));
}

TEST(MiniWindow, FirstPlaceFromMemoryOrTheCornerOfThePrimaryMonitor) {
    struct Case {
        std::string name;
        std::vector<MonitorInfo> monitors;
        Mini mini;
        PhysicalPosition expected;
    };
    const MonitorInfo primary{"A", "m0", "A", 0, 0, 1920, 1080, 1.0, true};
    MonitorInfo scaled = primary;
    scaled.scale = 1.5;
    MonitorInfo second{"B", "m1", "B", 1920, 0, 1280, 1024, 1.0, false};
    // The huge size and scale push the corner offsets past 32 bits. Two products, each saturating
    // at 2147483647, give 4000000000 - 4294967294 = -294967294 on both axes.
    MonitorInfo huge{"H", "m0", "H", 0, 0, 4000000000u, 4000000000u, 1e12, true};
    Mini stored;
    stored.x = 2000;
    stored.y = 100;
    Mini off_screen;
    off_screen.x = 5000;
    off_screen.y = 100;
    // With no stored place, the window sits at the primary monitor's bottom right, offset 372 by
    // 210 times the scale. That gives 1920 - 372 = 1548 and 1080 - 210 = 870; at 1.5 it gives 1920
    // - 558 = 1362 and 1080 - 315 = 765. With no monitors the place is 100, 100.
    const std::vector<Case> cases = {
        {"first start", {primary}, {}, {1548, 870}},
        {"150 %", {scaled}, {}, {1362, 765}},
        {"no primary: the first monitor", {second}, {}, {1920 + 1280 - 372, 1024 - 210}},
        {"primary is not first", {second, primary}, {}, {1548, 870}},
        {"stored place on a monitor", {primary, second}, stored, {2000, 100}},
        {"stored place on a monitor that is gone", {primary}, stored, {1548, 870}},
        {"stored place off every monitor", {primary, second}, off_screen, {1548, 870}},
        {"no monitors", {}, {}, {100, 100}},
        // 340 x 1e12 and 32 x 1e12 stop at the 32-bit bound each; their sum no longer overflows.
        {"products saturate", {huge}, {}, {-294967294, -294967294}},
    };
    for (const Case& c : cases) {
        // The size comes from the options for that Mini, and mini_position uses it to pull the
        // corner place inward.
        const auto size = *mini_window_options(c.mini, "u").inner_size;
        const PhysicalPosition at = mini_position(c.mini, c.monitors, size);
        EXPECT_EQ((std::pair{at.x, at.y}), (std::pair{c.expected.x, c.expected.y})) << c.name;
    }
    Mini half;
    half.w = 500;
    const auto size = *mini_window_options(half, "u").inner_size;
    // A stored width of 500 is used as is, while the height keeps its default of 130.
    EXPECT_EQ((std::pair{size.w, size.h}), (std::pair{500.0, 130.0}));
}

TEST(MiniWindow, FollowsTheUsersMovesAndResizesIntoTheSettings) {
    Settings settings;
    settings.mini.on = true;
    FaceFixture f(settings);
    f.faces.sync_mini_window(f.app);
    const auto& mini = f.window("mini");
    EXPECT_EQ(mini.options.title, "Vellumtide mini");
    EXPECT_TRUE(mini.options.transparent && mini.options.composited && mini.options.always_on_top &&
                mini.options.skip_taskbar);
    EXPECT_TRUE(mini.options.resizable && !mini.options.focus && !mini.options.focusable &&
                !mini.options.decorations);
    EXPECT_TRUE(mini.options.floating);
    EXPECT_EQ(mini.options.min_inner_size->w, 160);
    EXPECT_EQ(mini.options.page, "/face.html?role=mini&lang=en&h24=1&sec=1&date=1&face=flip&transparent=1");
    // First start places it at the corner of HDMI-1, the primary monitor.
    EXPECT_EQ((std::pair{mini.position.x, mini.position.y}), (std::pair{1548, 870}));
    EXPECT_TRUE(mini.visible);

    // The window manager's own place and size (a tiling one fits it to a tile) stay out of the settings;
    // the place and size of the user's drag go in.
    auto geometry_change = [&](bool by_user, PhysicalPosition at, platform::PhysicalSize size) {
        WindowEvent moved;
        moved.kind = WindowEventKind::Moved;
        moved.position = at;
        moved.by_user = by_user;
        f.windows().raise("mini", moved);
        WindowEvent resized;
        resized.kind = WindowEventKind::Resized;
        resized.size = size;
        resized.by_user = by_user;
        f.windows().raise("mini", resized);
        return with_lock(f.app->settings, [](const Settings& s) { return s.mini; });
    };
    using Kept = std::tuple<std::optional<std::int32_t>, std::optional<std::int32_t>,
                            std::optional<std::uint32_t>, std::optional<std::uint32_t>>;
    // Changes not made by the user leave all four stored fields empty. A user drag stores all
    // four, and a later change by the manager leaves them as they were.
    Mini kept = geometry_change(false, {2, 25}, {956, 1053});
    EXPECT_EQ((Kept{kept.x, kept.y, kept.w, kept.h}), (Kept{}));
    kept = geometry_change(true, {-40, 7}, {600, 300});
    EXPECT_EQ((Kept{kept.x, kept.y, kept.w, kept.h}), (Kept{-40, 7, 600u, 300u}));
    kept = geometry_change(false, {2, 25}, {956, 1053});
    EXPECT_EQ((Kept{kept.x, kept.y, kept.w, kept.h}), (Kept{-40, 7, 600u, 300u}));

    // Switched off it goes; switched on again it comes back where the user left it.
    f.change([](Settings& s) { s.mini.on = false; });
    f.faces.sync_mini_window(f.app);
    EXPECT_EQ(f.windows().find("mini"), nullptr);
    EXPECT_EQ(f.urls().count("mini"), 0u);
    // On reopening, the edited x of 1900 is used together with the remembered width of 600.
    f.change([](Settings& s) {
        s.mini.on = true;
        s.mini.x = 1900;
    });
    f.faces.sync_mini_window(f.app);
    EXPECT_EQ((std::pair{f.window("mini").position.x, f.window("mini").size.w}), (std::pair{1900, 600u}));
}

TEST(MiniWindow, ClickThroughAndFullScreenProgramsApplyFromCreationOn) {
    Settings settings;
    settings.mini.on = true;
    settings.mini.click_through = true;
    settings.fullscreen.action = "dim";  // the mini clock steps aside under either action
    FaceFixture f(settings);
    with_lock(f.app->rt, [](Runtime& rt) { rt.fs = {"HDMI-1"}; });
    f.faces.sync_mini_window(f.app);
    // Click-through and hiding over full-screen programs already hold on the window's first
    // appearance.
    EXPECT_TRUE(f.window("mini").ignore_cursor_events);
    EXPECT_FALSE(f.window("mini").visible) << "created over a full-screen program";

    with_lock(f.app->rt, [](Runtime& rt) { rt.fs.clear(); });
    f.change([](Settings& s) { s.mini.click_through = false; });
    f.faces.sync_mini_window(f.app);
    EXPECT_TRUE(f.window("mini").visible);
    EXPECT_FALSE(f.window("mini").ignore_cursor_events);

    // With full-screen handling off, a full-screen program no longer hides the mini clock.
    f.change([](Settings& s) { s.fullscreen.enabled = false; });
    with_lock(f.app->rt, [](Runtime& rt) { rt.fs = {"HDMI-1"}; });
    f.faces.sync_mini_window(f.app);
    EXPECT_TRUE(f.window("mini").visible);
}

TEST(Saver, OpensOnEveryMonitorFocusedAndClosesEverySaverWindow) {
    FaceFixture f;
    f.faces.set_saver(f.app, true);
    // One saver window per monitor, each full screen, focused and above other windows.
    EXPECT_EQ(f.labels(), (std::vector<std::string>{"saver-m0", "saver-m1"}));
    for (const std::string label : {"saver-m0", "saver-m1"}) {
        const auto& saver = f.window(label);
        EXPECT_TRUE(saver.fullscreen && saver.focused && saver.visible) << label;
        EXPECT_TRUE(saver.options.always_on_top) << label;
    }
    EXPECT_TRUE(with_lock(f.app->rt, [](const Runtime& rt) { return rt.saver; }));
    EXPECT_EQ(f.events("desk").back().payload["saver"], true);

    // A repeated set_saver(true) adds no journal entries at all.
    const std::size_t journal = f.windows().journal().size();
    f.faces.set_saver(f.app, true);  // nothing changed: nothing navigates
    EXPECT_EQ(f.windows().journal().size(), journal);

    // Ending the saver after a monitor has gone still closes saver-m1, whose monitor is no longer
    // listed.
    f.monitors.set({kTwoMonitors[0]});
    f.faces.set_saver(f.app, false);
    EXPECT_TRUE(f.labels().empty());
    EXPECT_TRUE(f.urls().empty());
    EXPECT_FALSE(with_lock(f.app->rt, [](const Runtime& rt) { return rt.saver; }));
    EXPECT_EQ(f.events("desk").back().payload["saver"], false);
}

// Some window managers keep the mini clock over every window of the program, the saver among them.
TEST(Saver, HidesTheMiniClockUntilItEnds) {
    Settings settings;
    settings.mini.on = true;
    FaceFixture f(settings);
    f.faces.sync_mini_window(f.app);
    // The saver hides the mini clock, and a sync during the saver must not show it again.
    f.faces.set_saver(f.app, true);
    EXPECT_FALSE(f.window("mini").visible);
    f.faces.sync_mini_window(f.app);  // as the ticker's syncs do meanwhile
    EXPECT_FALSE(f.window("mini").visible);

    f.faces.set_saver(f.app, false);
    EXPECT_TRUE(f.window("mini").visible);
    const auto journal = f.windows().journal();
    // Last occurrence of op: a reverse find, then base() gives one past that entry. Both results
    // shift alike, so they still compare in order; an absent op gives begin.
    auto last = [&](const std::string& op) { return std::find(journal.rbegin(), journal.rend(), op).base(); };
    EXPECT_LT(last("destroy saver-m1"), last("show mini")) << "shown once the saver windows have gone";
}

// The ticker and the feeds sleep until told: every way the face windows change tells them, once the
// windows are there (or gone).
TEST(FaceWindows, EverySyncTellsOfTheChangeOnceItIsDone) {
    FaceFixture f(clock_and_wallpaper());
    struct Step {
        const char* what;
        std::function<void()> run;
        bool faces_after;
    };
    // Steps run in sequence on one fixture. Each must leave exactly one recorded tell, showing the
    // face state after the change, so the tell comes once and only after the windows are built or
    // closed.
    const Step steps[] = {
        {"clocks on",
         [&] {
             with_lock(f.app->rt, [](Runtime& rt) { rt.clocks = true; });
             f.faces.sync_clock_windows(f.app);
         },
         true},
        {"clocks off",
         [&] {
             with_lock(f.app->rt, [](Runtime& rt) { rt.clocks = false; });
             f.faces.sync_clock_windows(f.app);
         },
         false},
        {"saver on", [&] { f.faces.set_saver(f.app, true); }, true},
        {"saver off", [&] { f.faces.set_saver(f.app, false); }, false},
        {"mini on",
         [&] {
             f.change([](Settings& s) { s.mini.on = true; });
             f.faces.sync_mini_window(f.app);
         },
         true},
        {"mini off",
         [&] {
             f.change([](Settings& s) { s.mini.on = false; });
             f.faces.sync_mini_window(f.app);
         },
         false},
    };
    for (const Step& step : steps) {
        f.told_with_faces.clear();
        step.run();
        EXPECT_EQ(f.told_with_faces, std::vector<bool>{step.faces_after}) << step.what;
    }
}

TEST(FacePush, ReachesEveryWindowButTheMainWindowWithItsOwnPayload) {
    FaceFixture f(clock_and_wallpaper());
    platform::WindowOptions main;
    main.label = "main";
    f.desktop.windows().create(main);
    f.change([](Settings& s) {
        s.fullscreen.action = "dim";
        s.mini.on = true;
    });
    // rt.fs names DP-1, so under dim only the wallpaper there gets dim true in its payload.
    with_lock(f.app->rt, [](Runtime& rt) { rt.fs = {"DP-1"}; });
    f.faces.sync_clock_windows(f.app);
    f.faces.sync_mini_window(f.app);
    // Cleared so that only the events from push_face are counted.
    f.desktop.fake_bridge().clear_events();
    f.faces.push_face(*f.app);

    std::map<std::string, nlohmann::json> got;
    for (const auto& e : f.events("face")) got[e.target] = e.payload;
    // Three face windows get one face event each, and the main window gets none.
    EXPECT_EQ(got.size(), 3u);
    EXPECT_EQ(got.count("main"), 0u);
    EXPECT_EQ(got["clock-m0"]["dim"], false);
    EXPECT_EQ(got["wall-m1"]["dim"], true);
    EXPECT_EQ(got["wall-m1"]["role"], "wall");
    EXPECT_EQ(got["mini"]["showWidgets"], false);
}

TEST(FaceWindows, AnyFaceWindowCountsFacesButNotOverlaysOrTheMainWindow) {
    // Names must match exactly: mini counts but minis does not. The ident-m0 overlay, automation-1
    // and main are not faces, and an empty list has none.
    EXPECT_TRUE(any_face_window({"main", "mini"}));
    EXPECT_TRUE(any_face_window({"wall-m3"}));
    EXPECT_FALSE(any_face_window({"main", "ident-m0", "minis", "automation-1"}));
    EXPECT_FALSE(any_face_window({}));
}

TEST(Saturate, TruncatesTowardZeroAndStopsAtTheBounds) {
    using platform::saturate;
    constexpr auto i32 = std::numeric_limits<std::int32_t>::max();
    EXPECT_EQ(saturate<std::int32_t>(-1.9), -1);
    EXPECT_EQ(saturate<std::int32_t>(1e300), i32);
    EXPECT_EQ(saturate<std::int32_t>(-1e300), -i32 - 1);
    EXPECT_EQ(saturate<std::int32_t>(std::nan("")), 0);
    EXPECT_EQ(saturate<std::uint32_t>(-5.0), 0u);
    EXPECT_EQ(saturate<std::uint32_t>(5e9), 4294967295u);
    EXPECT_EQ(saturate<std::uint32_t>(399.99), 399u);
}

}  // namespace
}  // namespace vt::wins
