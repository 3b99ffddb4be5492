/*
 * Tests the timer feed in two layers: the pure functions that make a timer and end its phases,
 * driven with explicit times, and the app-level start, stop and ring calls, driven through a fresh
 * app whose effects are recorded as names. The pure tests trace lengths in milliseconds from
 * configured minutes. The app tests read the runtime's timer and ring under its lock after each
 * call and compare the effect names each step sends out.
 */
#include "feeds/timers.h"

#include <gtest/gtest.h>

#include "feed_fixture.h"

namespace vt::feeds {
namespace {

using testing::RecordingEffects;

// Minutes come from the argument, else from the config by kind, and any kind but "pomo" takes the
// plain length, as "egg" shows. A length of 0 minutes is raised to one, so "pomo" with 0 gives
// 60,000 ms. Each new timer starts in work round 1, unpaused, and ends at now plus its length.
TEST(NewTimer, TakesTheGivenOrDefaultLengthAndNeverLessThanAMinute) {
    vt::Timers config;  // 25 work, 10 plain
    struct Case {
        std::string kind;
        std::optional<std::uint32_t> minutes;
        std::int64_t ms;
    };
    const Case cases[] = {
        {"pomo", std::nullopt, 1'500'000},
        {"timer", std::nullopt, 600'000},
        {"timer", 3, 180'000},
        {"pomo", 0, 60'000},
        {"egg", std::nullopt, 600'000},
    };
    for (const Case& c : cases) {
        TimerState t = new_timer(c.kind, c.minutes, config, 1'000);
        EXPECT_EQ(t, (TimerState{c.kind, "work", 1, 1'000 + c.ms, c.ms, c.ms, false})) << c.kind;
    }
    // Even a configured default of 0 is raised to the one-minute floor.
    config.timer_min = 0;
    EXPECT_EQ(new_timer("timer", std::nullopt, config, 0).total, 60'000);
}

// Walks a focus timer through its phases, each ended at its own end time.
std::vector<std::string> phases(vt::Timers config, int count) {
    TimerState t = new_timer("pomo", std::nullopt, config, 0);
    std::vector<std::string> seen;
    for (int i = 0; i < count; ++i) {
        // Ending exactly at t.end counts as due, so each step yields a next phase.
        std::optional<PhaseEnd> end = end_phase(t, config, t.end);
        t = *end->next;
        // Records phase and round together, such as "break1".
        seen.push_back(t.phase + std::to_string(t.round));
    }
    return seen;
}

// With 4 rounds, round 4's break is the long one, and the round number rises only as a break ends,
// so work2 follows break1. With 0 rounds every break is long.
TEST(EndPhase, LongBreakAfterEverySetRoundAndRoundsCountAtBreakEnd) {
    vt::Timers config;
    config.pomo_rounds = 4;
    EXPECT_EQ(phases(config, 10), (std::vector<std::string>{"break1", "work2", "break2", "work3", "break3",
                                                            "work4", "long4", "work5", "break5", "work6"}));
    config.pomo_rounds = 0;
    EXPECT_EQ(phases(config, 4), (std::vector<std::string>{"long1", "work2", "long2", "work3"}));
}

TEST(EndPhase, LengthsKeysAndWhenNothingEnds) {
    vt::Timers config;
    config.pomo_break = 0;
    TimerState work = new_timer("pomo", std::nullopt, config, 0);
    // One millisecond before the end, nothing ends.
    EXPECT_FALSE(end_phase(work, config, work.end - 1));
    std::optional<PhaseEnd> to_break = end_phase(work, config, work.end + 400);
    EXPECT_EQ(to_break->text_key, "work_done");
    EXPECT_EQ(to_break->next->total, 60'000);  // 0 minutes counts as 1
    // The break is timed from the moment the work was actually ended, here 400 ms past its end,
    // not from the scheduled end.
    EXPECT_EQ(to_break->next->end, work.end + 400 + 60'000);
    EXPECT_EQ(to_break->next->left, 60'000);
    EXPECT_EQ(end_phase(*to_break->next, config, to_break->next->end)->text_key, "break_done");

    TimerState paused = work;
    paused.paused = true;
    // A paused timer never ends, even long past its end.
    EXPECT_FALSE(end_phase(paused, config, work.end + 100'000));

    std::optional<PhaseEnd> plain = end_phase(new_timer("timer", 1, config, 0), config, 60'000);
    EXPECT_EQ(plain->text_key, "time_up");
    // A plain timer ends with no next phase.
    EXPECT_FALSE(plain->next);
}

struct TimerFixture {
    // Each fixture gets its own directory, which is removed with it; timer() and ringing() copy
    // the runtime's fields under its lock.
    TimerFixture() : app(make_app(testing::fresh_dir("timers"), {}, {})) {}
    ~TimerFixture() { std::filesystem::remove_all(app->dir); }
    std::optional<TimerState> timer() {
        return with_lock(app->rt, [](const Runtime& rt) { return rt.timer; });
    }
    std::optional<RingState> ringing() {
        return with_lock(app->rt, [](const Runtime& rt) { return rt.ringing; });
    }

    // The times the tests expect start at 5,000,000 ms, the value this clock is built with.
    FakeClock clock{5'000'000};
    AppHandle app;
    RecordingEffects effects;
};

TEST(StartStop, StopSilencesTheRingFirstThenEndsTheTimer) {
    TimerFixture f;
    ring(*f.app, f.effects, "alarm", "", 9);
    start_timer(*f.app, f.effects, "pomo", std::nullopt);
    EXPECT_TRUE(f.ringing());  // starting a timer keeps the ring
    EXPECT_EQ(f.timer()->end, 5'000'000 + 1'500'000);
    // Clears the recorded effects so that only the stops' effects are compared below.
    f.effects.take();

    // The first stop only silences the ring; the timer stays until a second stop.
    stop_timer(*f.app, f.effects);
    EXPECT_FALSE(f.ringing());
    EXPECT_TRUE(f.timer());
    stop_timer(*f.app, f.effects);
    EXPECT_FALSE(f.timer());
    stop_timer(*f.app, f.effects);  // nothing left: only the state goes out
    EXPECT_EQ(f.effects.take(), (std::vector<std::string>{"emit_state", "emit_state", "emit_state"}));
    EXPECT_EQ(f.effects.tooltips, 4);
}

// Only an "alarm" ring brings up the main window, and only while the general show_on_alarm setting
// is on. Each ring replaces the ring state with its own kind, label, id and start time.
TEST(Ring, AnAlarmBringsUpTheMainWindowOnlyWhenSetAndATimerNever) {
    TimerFixture f;
    ring(*f.app, f.effects, "timer", "Time's up", 0);
    EXPECT_EQ(f.effects.take(), (std::vector<std::string>{"emit_state", "desk ring"}));
    EXPECT_EQ(f.effects.desk.back(),
              (nlohmann::json{{"t", "ring"}, {"kind", "timer"}, {"label", "Time's up"}}));
    EXPECT_EQ(*f.ringing(), (RingState{"timer", "Time's up", 0, 5'000'000}));

    ring(*f.app, f.effects, "alarm", "", 7);
    EXPECT_EQ(f.effects.take(), (std::vector<std::string>{"emit_state", "desk ring", "show_main_window"}));
    EXPECT_EQ(f.ringing()->label, "");

    with_lock(f.app->settings, [](Settings& s) { s.general.show_on_alarm = false; });
    ring(*f.app, f.effects, "alarm", "Up", 8);
    EXPECT_EQ(f.effects.take(), (std::vector<std::string>{"emit_state", "desk ring"}));
    EXPECT_EQ(f.ringing()->id, 8u);
}

}  // namespace
}  // namespace vt::feeds
