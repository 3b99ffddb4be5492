#pragma once
// The 250 ms ticker: timer phases, rings, idle and screen saver, alarms, the schedule, full-screen
// programs, monitor changes, keep-awake and the minute autosave with its backup trigger.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "feeds/effects.h"
#include "feeds/periodic.h"
#include "platform/fullscreen_scan.h"
#include "platform/idle.h"
#include "platform/monitors.h"
#include "platform/window.h"
#include "state/app.h"
#include "wins/xwayland_carry.h"

namespace vt::feeds {

struct TickerSources {
    platform::Windows& windows;
    platform::Monitors& monitors;
    platform::Idle& idle;
    platform::IdleInhibits& idle_inhibits;
    platform::KeepAwake& keep_awake;
    platform::FullscreenScan& scan;
};

// One pass of the ticker per tick(); time comes from now_ms, so tests step it with a FakeClock.
// The periods are counted in 250 ms ticks: each pass ends timer phases, runs the per-second and
// per-minute blocks when a new second or minute began, and the full-screen scan, the monitor check,
// keep-awake and the autosave when the count passed a multiple of 8, 12, 4 and 240.
class Ticker {
public:
    Ticker(AppHandle app, FeedEffects& effects, TickerSources sources);

    // One pass; `ticks` is how many 250 ms ticks passed since the last one (0 for a pass that a
    // change brought forward).
    void tick(std::uint32_t ticks = 1);
    // Something the ticker follows changed (windows, settings, timers, the monitors): the next pass
    // runs the per-second block and looks at keep-awake, the monitors and the full-screen scan's
    // audience, whatever the count says.
    void look_again();
    // How long the thread may sleep before the next pass: until the next moment a rule needs (a
    // running timer's tick, the next second while something rings or the screen saver runs, the
    // moment the idle time would start the saver, the next scan while someone can see its result,
    // the autosave, the next minute). Changes wake it earlier.
    std::chrono::milliseconds next_wait();
    // What the desktop shows changed while the scan may sleep (see fullscreen_audience): a pass scans
    // once for a full-screen program that may now cover the faces, at most once a tick. Any thread.
    // True when no scan was pending yet: wake the ticker with a change then; later changes join it.
    bool sight_changed();
    // Lets the display sleep again, as the program ends.
    void release_keep_awake();

private:
    void end_timer_phase(std::int64_t now);
    void per_second(std::int64_t now);
    void expire_ring(std::int64_t now);
    void follow_idle(std::int64_t now);
    struct IdleReading {
        double seconds;
        bool input_since_last;  // input came since the last good reading
    };
    std::optional<IdleReading> read_idle();
    void end_saver_on_input(const IdleReading& reading);
    void per_minute(std::int64_t now);
    void fire_alarm(std::int64_t now);
    void apply_schedule(std::int64_t now);
    bool crossed(std::uint64_t before, std::uint64_t period) const;
    struct FullscreenAudience;
    FullscreenAudience fullscreen_audience();
    void follow_fullscreen(bool due, std::int64_t now);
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
    bool look_again_ = false;
    bool fullscreen_watched_ = false;  // someone can see the full-screen set: the scan runs
    // Starts set: the sight of faces built before the ticker started was followed without it.
    std::atomic<bool> sight_changed_ = true;
    std::int64_t sight_scanned_ms_ = 0;         // when a change of sight last brought a scan
    bool sight_scan_held_ = false;              // a change came within a tick of that scan: one more is due
    std::optional<std::int64_t> saver_due_ms_;  // the saver would start by idle time this much later
    std::optional<std::int64_t> inhibit_seen_ms_;  // when another program's idle inhibit was last seen
    struct GoodIdleReading {
        double seconds;
        std::int64_t answered_ms;
    };
    std::optional<GoodIdleReading> last_idle_;
    // Xwayland's outputs at the last monitor check.
    wins::XwaylandSeen xwayland_;
};

// Runs a ticker on a plain thread for the rest of the process; `changes` wake it early.
void start_ticker_thread(Ticker& ticker, const Changes& changes);

}  // namespace vt::feeds
