#pragma once
// The 250 ms ticker: timer phases, rings, idle and screen saver, alarms, the schedule, full-screen
// programs, monitor changes, keep-awake and the minute autosave with its backup trigger.

#include <chrono>
#include <cstdint>
#include <string>

#include "feeds/effects.h"
#include "platform/fullscreen_scan.h"
#include "platform/idle.h"
#include "platform/monitors.h"
#include "platform/window.h"
#include "state/app.h"

namespace vt::feeds {

struct TickerSources {
    platform::Windows& windows;
    platform::Monitors& monitors;
    platform::Idle& idle;
    platform::KeepAwake& keep_awake;
    platform::FullscreenScan& scan;
};

// One pass of the ticker per tick(); time comes from now_ms, so tests step it with a FakeClock.
// The periods are counted in ticks: every tick ends timer phases, every new second (and minute) runs
// that block, and every 8th, 12th, 4th and 240th tick scans full-screen windows, checks the
// monitors, follows keep-awake and autosaves.
class Ticker {
public:
    Ticker(AppHandle app, FeedEffects& effects, TickerSources sources);

    // One pass; `ticks` is how many 250 ms ticks the wait before it lasted.
    void tick(std::uint32_t ticks = 1);
    // How long to wait before the next pass: a tick, or four of them while no timer runs (nothing
    // then needs more than the per-second steps, and counting four keeps every period's length).
    std::chrono::milliseconds next_wait();
    // Lets the display sleep again, as the program ends.
    void release_keep_awake();

private:
    void end_timer_phase(std::int64_t now);
    void per_second(std::int64_t now);
    void expire_ring(std::int64_t now);
    void follow_idle();
    void per_minute(std::int64_t now);
    void fire_alarm(std::int64_t now);
    void apply_schedule(std::int64_t now);
    void scan_fullscreen();
    void check_monitors();
    void keep_awake();
    void autosave(std::int64_t now);

    AppHandle app_;
    FeedEffects& effects_;
    TickerSources sources_;

    std::uint64_t ticks_ = 0;
    std::int64_t last_second_ = -1;
    std::int64_t last_minute_ = -1;
    bool saver_armed_ = false;
    bool schedule_off_ = false;
    bool awake_held_ = false;
    std::string last_snapshot_;
};

// Runs a ticker on a plain thread for the rest of the process.
void start_ticker_thread(Ticker& ticker);

}  // namespace vt::feeds
