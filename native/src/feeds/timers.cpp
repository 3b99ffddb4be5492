/*
 * Builds and advances the single running timer and the single ring. new_timer and end_phase only
 * compute a TimerState. start_timer, stop_timer and ring write Runtime under its lock, then emit
 * the new state to the pages; the first two also refresh the tray tooltip. A focus ("pomo") timer
 * cycles work, then break or long break, then work again with the round raised by one.
 */
#include "feeds/timers.h"

#include <algorithm>

#include "state/clock.h"

namespace vt::feeds {

std::int64_t phase_ms(std::uint32_t minutes) {
    // The value is widened to 64 bits before multiplying, because a large minute count times 60000
    // would overflow 32 bits. Example: 0 or 1 gives 60000 ms, and 25 gives 1500000 ms.
    return std::int64_t{std::max<std::uint32_t>(minutes, 1)} * 60'000;
}

TimerState new_timer(const std::string& kind, std::optional<std::uint32_t> minutes, const vt::Timers& config,
                     std::int64_t now) {
    std::int64_t ms = phase_ms(minutes.value_or(kind == "pomo" ? config.pomo_work : config.timer_min));
    // The timer starts in the "work" phase, round 1, unpaused, with its end `ms` from now and the
    // whole length both in total and left.
    return TimerState{kind, "work", 1, now + ms, ms, ms, false};
}

std::optional<PhaseEnd> end_phase(const TimerState& timer, const vt::Timers& config, std::int64_t now) {
    if (timer.paused || now < timer.end) return std::nullopt;
    if (timer.kind != "pomo") return PhaseEnd{std::nullopt, "time_up"};
    TimerState next = timer;
    std::uint32_t minutes = 0;
    std::string key;
    if (timer.phase == "work") {
        // The max with 1 keeps a pomo_rounds of 0 from making a modulo by zero. Example: with
        // pomo_rounds 4, rounds 4 and 8 end in a long break, and rounds 1 to 3 end in a short one.
        bool long_break = timer.round % std::max<std::uint32_t>(config.pomo_rounds, 1) == 0;
        next.phase = long_break ? "long" : "break";
        minutes = long_break ? config.pomo_long : config.pomo_break;
        key = "work_done";
    } else {
        next.phase = "work";
        next.round = timer.round + 1;
        minutes = config.pomo_work;
        key = "break_done";
    }
    // The next phase is timed from `now`, not from the old end, so a late pass pushes the
    // following phase later.
    next.total = phase_ms(minutes);
    next.end = now + next.total;
    next.left = next.total;
    return PhaseEnd{next, key};
}

void start_timer(App& app, FeedEffects& effects, const std::string& kind,
                 std::optional<std::uint32_t> minutes) {
    // Settings are copied out under their own lock before rt is locked, so the two locks are never
    // held at once.
    vt::Timers config = with_lock(app.settings, [](const Settings& s) { return s.timers; });
    TimerState timer = new_timer(kind, minutes, config, now_ms());
    with_lock(app.rt, [&](Runtime& rt) { rt.timer = timer; });
    effects.emit_state();
    effects.refresh_tray_tooltip();
}

void stop_timer(App& app, FeedEffects& effects) {
    with_lock(app.rt, [](Runtime& rt) {
        // A stop while something rings only silences the ring; a second stop then ends the timer.
        if (rt.ringing) {
            rt.ringing.reset();
        } else {
            rt.timer.reset();
        }
    });
    effects.emit_state();
    effects.refresh_tray_tooltip();
}

void ring(App& app, FeedEffects& effects, const std::string& kind, const std::string& label,
          std::uint64_t id) {
    RingState ringing{kind, label, id, now_ms()};
    with_lock(app.rt, [&](Runtime& rt) { rt.ringing = ringing; });
    bool show_on_alarm = with_lock(app.settings, [](const Settings& s) { return s.general.show_on_alarm; });
    effects.emit_state();
    effects.emit_desk({{"t", "ring"}, {"kind", kind}, {"label", label}});
    if (kind == "alarm" && show_on_alarm) effects.show_main_window();
}

}  // namespace vt::feeds
