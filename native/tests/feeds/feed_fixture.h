#pragma once
// The feeds over fakes: a recording FeedEffects, a stepped clock in UTC and the fake sources.

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "feeds/effects.h"
#include "feeds/ticker.h"
#include "platform/fake/fake_desktop.h"
#include "platform/fake/fake_feeds.h"
#include "platform/fake/fake_shell_services.h"
#include "state/clock.h"

namespace vt::feeds::testing {

// Every request in order ("emit_state", "set_saver on", "notify Vellumtide|Time's up", …), and the
// "desk" payloads apart.
class RecordingEffects final : public FeedEffects {
public:
    std::string text(std::string_view key) override { return "<" + std::string(key) + ">"; }
    void notify(const std::string& title, const std::string& body) override {
        note("notify " + title + "|" + body);
    }
    void emit_state() override { note("emit_state"); }
    void emit_desk(const nlohmann::json& payload) override {
        desk.push_back(payload);
        note("desk " + payload.value("t", ""));
    }
    void show_main_window() override { note("show_main_window"); }
    void refresh_tray_tooltip() override { ++tooltips; }
    void refresh_tray_menu() override { note("refresh_tray_menu"); }
    void sync_clock_windows() override { note("sync_clock_windows"); }
    void sync_mini_window() override { note("sync_mini_window"); }
    void set_saver(bool on) override { note(on ? "set_saver on" : "set_saver off"); }
    void settings_changed() override { note("settings_changed"); }
    void start_backup() override { note("start_backup"); }
    void settings_unsaved() override { note("settings_unsaved"); }

    void note(std::string call) { calls.push_back(std::move(call)); }
    // The calls so far, leaving the record empty.
    std::vector<std::string> take() { return std::exchange(calls, {}); }
    bool saw(const std::string& call) const {
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }

    std::vector<std::string> calls;
    std::vector<nlohmann::json> desk;
    int tooltips = 0;
};

inline void open_window(platform::fake::FakeDesktop& desktop, const std::string& label) {
    platform::WindowOptions options;
    options.label = label;
    desktop.windows().create(options);
}

// Local time in tests is the zone named here (UTC unless a test says otherwise).
inline void use_time_zone(const char* zone) {
    ::setenv("TZ", zone, 1);
    ::tzset();
}

inline std::filesystem::path fresh_dir(const std::string& what) {
    static int n = 0;
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("vt-feeds-" + what + "-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// A ticker over fakes whose clock starts at `start_ms`.
struct TickerFixture {
    explicit TickerFixture(std::int64_t start_ms, Settings settings = {}, Account account = {})
        : clock(start_ms),
          dir(fresh_dir("ticker")),
          app(make_app(dir, std::move(settings), std::move(account))),
          ticker(app, effects,
                 TickerSources{desktop.windows(), monitors, idle, idle_inhibits, keep_awake, scan}) {
        use_time_zone("UTC");
        monitors.set({{"HDMI-1", 0, 0, 1920, 1080, 1.0, true}, {"DP-1", 1920, 0, 2560, 1440, 1.0, false}});
    }
    ~TickerFixture() { std::filesystem::remove_all(dir); }

    // Lets `ms` pass as the thread would: a 250 ms sleep, then a tick.
    void run_for(std::int64_t ms) {
        for (std::int64_t passed = 0; passed < ms; passed += 250) {
            clock.advance(250);
            ticker.tick();
        }
    }
    void open_window(const std::string& label) { testing::open_window(desktop, label); }

    FakeClock clock;
    std::filesystem::path dir;
    platform::fake::FakeDesktop desktop;
    platform::fake::FakeMonitors monitors;
    platform::fake::FakeIdle idle;
    platform::fake::FakeIdleInhibits idle_inhibits;
    platform::fake::FakeKeepAwake keep_awake;
    platform::fake::FakeFullscreenScan scan;
    RecordingEffects effects;
    AppHandle app;
    Ticker ticker;
};

}  // namespace vt::feeds::testing
