/*
 * Small face-window, timer and ticker parts that change the shared state through with_lock and
 * then call emit_state so pages see the change. The timer part writes Runtime.timer and refreshes
 * the tray tooltip; the background part runs one detached thread that refreshes that tooltip.
 */
#include "shell/pending.h"

#include <chrono>
#include <system_error>
#include <thread>

#include "shell/effects.h"
#include "shell/tray.h"
#include "state/clock.h"

namespace vt::shell {

void PendingFaceWindows::sync_clock_windows() {
    emit_state(*shell_);
}

// Only turning the saver off changes anything: the flag is cleared, then the state is sent.
void PendingFaceWindows::set_saver(bool on) {
    if (on) return;
    with_lock(shell_->app->rt, [](Runtime& rt) { rt.saver = false; });
    emit_state(*shell_);
}

void PendingTimers::start_timer(const std::string& kind, std::optional<std::uint32_t> minutes) {
    vt::Timers config = with_lock(shell_->app->settings, [](const Settings& s) { return s.timers; });
    std::uint32_t length = minutes.value_or(kind == "pomo" ? config.pomo_work : config.timer_min);
    // Zero minutes becomes one: 25 gives 1,500,000 ms, and 0 gives 60,000 ms.
    std::int64_t ms = std::int64_t{std::max<std::uint32_t>(length, 1)} * 60'000;
    with_lock(shell_->app->rt,
              [&](Runtime& rt) { rt.timer = TimerState{kind, "work", 1, now_ms() + ms, ms, ms, false}; });
    emit_state(*shell_);
    refresh_tray_tooltip(*shell_);
}

void PendingTimers::stop_timer() {
    with_lock(shell_->app->rt, [](Runtime& rt) {
        // A ringing alarm is silenced first; the timer itself is dropped only by a stop with
        // nothing ringing.
        if (rt.ringing) {
            rt.ringing.reset();
        } else {
            rt.timer.reset();
        }
    });
    emit_state(*shell_);
    refresh_tray_tooltip(*shell_);
}

void PendingBackground::start() {
    Shell* shell = shell_;
    try {
        std::thread([shell] {
            std::int64_t last_second = -1;
            while (true) {
                std::this_thread::sleep_for(std::chrono::milliseconds(250));
                std::int64_t second = now_ms() / 1000;
                // Waking every 250 ms but acting once per wall-clock second keeps the tooltip's
                // seconds in step.
                if (second == last_second) continue;
                last_second = second;
                refresh_tray_tooltip(*shell);
            }
        }).detach();
    } catch (const std::system_error&) {
        // The std::thread constructor throws std::system_error when the thread cannot be started.
        platform::fatal("unable to start the ticker thread");
    }
}

}  // namespace vt::shell
