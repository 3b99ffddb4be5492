#pragma once
// The one running timer (a focus timer or a plain countdown) and the one thing ringing.

#include <cstdint>
#include <optional>
#include <string>

#include "feeds/effects.h"
#include "state/app.h"

namespace vt::feeds {

// A phase length in minutes as milliseconds; 0 minutes counts as 1.
std::int64_t phase_ms(std::uint32_t minutes);

// A timer of `kind` started at `now`: `minutes` when given, else pomo_work for "pomo" and
// timer_min for every other kind.
TimerState new_timer(const std::string& kind, std::optional<std::uint32_t> minutes, const vt::Timers& config,
                     std::int64_t now);

// What ending a phase does: the focus timer's next phase (none for a plain timer, which ends) and
// the key of the text that announces it.
struct PhaseEnd {
    std::optional<TimerState> next;
    std::string text_key;  // "work_done", "break_done" or "time_up"
};

// None while the timer is paused or its phase has not reached `end`.
std::optional<PhaseEnd> end_phase(const TimerState& timer, const vt::Timers& config, std::int64_t now);

// Replaces any running timer; never touches the ring.
void start_timer(App& app, FeedEffects& effects, const std::string& kind,
                 std::optional<std::uint32_t> minutes);
// Silences the ring when something rings, else ends the timer.
void stop_timer(App& app, FeedEffects& effects);
// Makes `kind` ("timer" or "alarm") ring, replacing any earlier ring; an alarm also brings up the
// main window when General.show_on_alarm is on.
void ring(App& app, FeedEffects& effects, const std::string& kind, const std::string& label,
          std::uint64_t id);

}  // namespace vt::feeds
