#include "shell/pending.h"

#include <chrono>
#include <system_error>
#include <thread>

#include "platform/loop.h"
#include "shell/effects.h"
#include "shell/tray.h"
#include "state/clock.h"

namespace vt::shell {

namespace {

const std::string kNoServer = "network: the product server is not available in this build";

}  // namespace

void PendingTimers::start_timer(const std::string& kind, std::optional<std::uint32_t> minutes) {
    vt::Timers config = with_lock(shell_->app->settings, [](const Settings& s) { return s.timers; });
    std::uint32_t length = minutes.value_or(kind == "pomo" ? config.pomo_work : config.timer_min);
    std::int64_t ms = std::int64_t{std::max<std::uint32_t>(length, 1)} * 60'000;
    with_lock(shell_->app->rt,
              [&](Runtime& rt) { rt.timer = TimerState{kind, "work", 1, now_ms() + ms, ms, ms, false}; });
    emit_state(*shell_);
    refresh_tray_tooltip(*shell_);
}

void PendingTimers::stop_timer() {
    with_lock(shell_->app->rt, [](Runtime& rt) {
        if (rt.ringing) {
            rt.ringing.reset();
        } else {
            rt.timer.reset();
        }
    });
    emit_state(*shell_);
    refresh_tray_tooltip(*shell_);
}

TaskResult PendingAccountTasks::auth_send(const std::string&) {
    return kNoServer;
}
TaskResult PendingAccountTasks::auth_verify(const std::string&, const std::string&, bool) {
    return kNoServer;
}
TaskResult PendingAccountTasks::auth_nick(const std::string&) {
    return kNoServer;
}

void PendingBackground::start() {
    Shell* shell = shell_;
    try {
        std::thread([shell] {
            std::int64_t last_second = -1;
            while (true) {
                std::this_thread::sleep_for(std::chrono::milliseconds(250));
                std::int64_t second = now_ms() / 1000;
                if (second == last_second) continue;
                last_second = second;
                platform::run_guarded("the tray tooltip refresh", [shell] { refresh_tray_tooltip(*shell); });
            }
        }).detach();
    } catch (const std::system_error&) {
        platform::fatal("unable to start the ticker thread");
    }
}

}  // namespace vt::shell
