/*
 * Covers the millisecond clock and its test override, and the default settings values. It also
 * checks how make_app seeds runtime state from the loaded settings, and that clone_settings gives
 * a copy sharing nothing with the App's stored settings.
 */
#include "state/app.h"

#include <gtest/gtest.h>

#include <thread>

#include "state/clock.h"

namespace vt {
namespace {

TEST(Clock, milliseconds_round_down_and_stop_at_1970) {
    struct Case {
        std::int64_t seconds, nanoseconds, ms;
    };
    // Milliseconds are seconds times 1000 plus the nanoseconds divided down, floored and clamped
    // at zero. For example, -1 s and 999'999'999 ns is -1 ms, so 0, and 999'999 ns alone is still
    // 0.
    const Case cases[] = {
        {-1, 999'999'999, 0},
        {0, 0, 0},
        {0, 999'999, 0},
        {0, 1'000'000, 1},
        {1'734'000'000, 123'999'999, 1'734'000'000'123},
    };
    for (const auto& c : cases) EXPECT_EQ(ms_since_epoch(c.seconds, c.nanoseconds), c.ms) << c.seconds;
    EXPECT_GT(now_ms(), 1'700'000'000'000);
}

TEST(Clock, a_fake_clock_steps_now_ms_on_every_thread) {
    {
        // While the FakeClock lives, now_ms returns its value on every thread, and advance(250)
        // moves it to 1250. After the block the real clock returns.
        FakeClock clock(1000);
        EXPECT_EQ(now_ms(), 1000);
        clock.advance(250);
        std::int64_t seen = 0;
        std::thread([&] { seen = now_ms(); }).join();
        EXPECT_EQ(seen, 1250);
    }
    EXPECT_GT(now_ms(), 1'700'000'000'000);
}

TEST(Settings, defaults_match_the_documented_values) {
    const General g = default_general();
    EXPECT_FALSE(g.autostart);
    EXPECT_TRUE(g.start_hidden && g.close_to_tray && g.keep_awake && g.tray_time && g.notify &&
                g.show_on_alarm && g.auto_update);
    EXPECT_EQ(default_alarm().h, 7u);
    EXPECT_EQ(default_alarm().days, std::vector<bool>(7, true));
    EXPECT_EQ(default_mini().look, default_look());
    EXPECT_EQ(default_saver().look.face, "flip");
    EXPECT_EQ(BUILTIN_FACES.front(), "minimal");
    EXPECT_EQ(BUILTIN_FACES[1], "flip");
    EXPECT_EQ(BUILTIN_FACES.back(), "serif");
}

TEST(App, starts_from_the_loaded_settings_and_copies_share_nothing) {
    Settings loaded;
    loaded.layout.on_start = false;
    loaded.alarms.push_back(Alarm{});
    const AppHandle app = make_app("/nowhere", loaded, Account{"t", "e", std::nullopt});
    // layout.on_start false leaves the monitor clocks off in the runtime state; the default
    // settings start them on.
    EXPECT_FALSE(with_lock(app->rt, [](const Runtime& rt) { return rt.clocks; }));
    EXPECT_TRUE(
        make_app("/nowhere", Settings{}, Account{})->rt.with_lock([](Runtime& rt) { return rt.clocks; }));

    Settings copy = with_lock(app->settings, [](const Settings& s) { return clone_settings(s); });
    copy.alarms[0].days.clear();
    copy.alarms.push_back(Alarm{});
    copy.layout.monitors["DP-1"] = MonitorCfg{};
    EXPECT_EQ(with_lock(app->settings, [](const Settings& s) { return s; }), loaded);
    EXPECT_EQ(with_lock(app->account, [](const Account& a) { return a.token; }), "t");
}

}  // namespace
}  // namespace vt
