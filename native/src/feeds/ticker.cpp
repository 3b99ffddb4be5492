#include "feeds/ticker.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>
#include <vector>

#include "feeds/calendar.h"
#include "feeds/fullscreen.h"
#include "feeds/periodic.h"
#include "feeds/timers.h"
#include "state/clock.h"
#include "state/files.h"
#include "wins/face_window_plan.h"
#include "wins/main_window.h"
#include "wins/monitors.h"

namespace vt::feeds {

namespace {

constexpr std::chrono::milliseconds kTick{250};
constexpr std::int64_t kRingTimeoutMs = 60'000;
constexpr double kSaverArmSeconds = 1.5;
constexpr std::uint64_t kFullscreenTicks = 8;
constexpr std::uint64_t kMonitorTicks = 12;
constexpr std::uint64_t kKeepAwakeTicks = 4;
constexpr std::uint64_t kAutosaveTicks = 240;
constexpr std::int64_t kBackupQuietMs = 10'000;

// "key:x,y,wxh" for each monitor in list order, joined by "|".
std::string monitor_signature(const std::vector<MonitorInfo>& monitors) {
    std::string signature;
    for (const MonitorInfo& m : monitors) {
        if (!signature.empty()) signature += "|";
        signature += m.key + ":" + std::to_string(m.x) + "," + std::to_string(m.y) + "," +
                     std::to_string(m.w) + "x" + std::to_string(m.h);
    }
    return signature;
}

}  // namespace

Ticker::Ticker(AppHandle app, FeedEffects& effects, TickerSources sources)
    : app_(std::move(app)), effects_(effects), sources_(sources) {}

void Ticker::tick(std::uint32_t ticks) {
    std::int64_t now = now_ms();
    end_timer_phase(now);
    if (now / 1000 != last_second_) per_second(now);
    if (now / 60'000 != last_minute_) per_minute(now);
    std::uint64_t before = std::exchange(ticks_, ticks_ + ticks);
    bool again = std::exchange(look_again_, false);
    if (crossed(before, kFullscreenTicks) || again || sight_scan_held_)
        follow_fullscreen(crossed(before, kFullscreenTicks), now);
    if (crossed(before, kMonitorTicks) || again) check_monitors();
    if (crossed(before, kKeepAwakeTicks) || again) keep_awake();
    if (crossed(before, kAutosaveTicks)) autosave(now);
}

// A pass after a long sleep runs each counted block once, however many of its turns it slept over.
bool Ticker::crossed(std::uint64_t before, std::uint64_t period) const {
    return ticks_ / period != before / period;
}

void Ticker::look_again() {
    look_again_ = true;
    last_second_ = -1;
}

std::chrono::milliseconds Ticker::next_wait() {
    // The first pass applies the schedule a tick after start.
    if (last_minute_ == -1) return kTick;
    struct Seen {
        bool counting, every_second;
    };
    Seen seen = with_lock(app_->rt, [](const Runtime& rt) {
        return Seen{rt.timer && !rt.timer->paused, rt.saver || rt.ringing.has_value()};
    });
    if (seen.counting) return kTick;
    std::int64_t now = now_ms();
    std::int64_t to_next_second = 1000 - now % 1000;
    std::int64_t wait = 60'000 - now % 60'000;
    if (seen.every_second) wait = std::min(wait, to_next_second);
    if (saver_due_ms_) wait = std::min(wait, std::max(*saver_due_ms_, to_next_second));
    auto to_turn = [this](std::uint64_t period) {
        return static_cast<std::int64_t>(period - ticks_ % period) * kTick.count();
    };
    if (fullscreen_watched_) wait = std::min(wait, to_turn(kFullscreenTicks));
    if (sight_scan_held_)
        wait = std::min(wait, std::max<std::int64_t>(0, sight_scanned_ms_ + kTick.count() - now));
    wait = std::min(wait, to_turn(kAutosaveTicks));
    return std::chrono::milliseconds(wait);
}

void Ticker::end_timer_phase(std::int64_t now) {
    vt::Timers config = with_lock(app_->settings, [](const Settings& s) { return s.timers; });
    std::optional<PhaseEnd> ended = with_lock(app_->rt, [&](Runtime& rt) -> std::optional<PhaseEnd> {
        if (!rt.timer) return std::nullopt;
        std::optional<PhaseEnd> end = end_phase(*rt.timer, config, now);
        if (end) rt.timer = end->next;
        return end;
    });
    if (!ended) return;
    std::string text = effects_.text(ended->text_key);
    effects_.notify("Vellumtide", text);
    if (!ended->next) {
        ring(*app_, effects_, "timer", effects_.text("time_up"), 0);
        return;
    }
    effects_.emit_state();
    effects_.emit_desk({{"t", "ring"}, {"kind", "pomo"}, {"label", text}, {"short", true}});
}

void Ticker::per_second(std::int64_t now) {
    effects_.refresh_tray_tooltip();
    expire_ring(now);
    follow_idle(now);
    last_second_ = now / 1000;
}

void Ticker::expire_ring(std::int64_t now) {
    bool expired = with_lock(app_->rt, [now](Runtime& rt) {
        if (!rt.ringing || now - rt.ringing->since <= kRingTimeoutMs) return false;
        rt.ringing.reset();
        return true;
    });
    if (expired) effects_.emit_state();
}

void Ticker::follow_idle(std::int64_t now) {
    struct Seen {
        bool saver, off, fullscreen;
    };
    Seen seen = with_lock(app_->rt, [](const Runtime& rt) { return Seen{rt.saver, rt.off, !rt.fs.empty()}; });
    Saver saver = with_lock(app_->settings, [](const Settings& s) { return s.saver; });
    saver_due_ms_.reset();
    // The idle time matters only to a running saver or one that may start: spare the X query.
    if (!seen.saver && !saver.enabled) {
        saver_armed_ = false;
        return;
    }
    // Unknown (the session's idle service too slow or gone) is not input: the saver stays, and the
    // next good reading is compared with the last.
    std::optional<IdleReading> reading = read_idle();
    if (seen.saver) {
        if (reading) end_saver_on_input(*reading);
        return;
    }
    saver_armed_ = false;
    // Another program asking the session to stay awake (a video playing) holds the saver back, where
    // the idle time counts on regardless (mutter's). The idle time then counts from the inhibit's end,
    // as the session's own blanking does, however short the inhibit was. The idle saver keeps the
    // full-screen scan going, so its 2 s passes look at every turn; the session manager is asked again
    // only after it told of a change.
    if (sources_.idle_inhibits.held_by_others()) {
        inhibit_seen_ms_ = now;
        return;
    }
    if (seen.off || seen.fullscreen || !reading) return;
    double idle = reading->seconds;
    if (inhibit_seen_ms_) idle = std::min(idle, static_cast<double>(now - *inhibit_seen_ms_) / 1000.0);
    double start_after = std::max<std::uint32_t>(saver.idle_min, 1) * 60.0;
    if (idle < start_after) {
        // Input only makes the idle time smaller, so the saver cannot start before this; the pass
        // then reads the idle time again.
        saver_due_ms_ = static_cast<std::int64_t>(std::ceil((start_after - idle) * 1000.0));
        return;
    }
    effects_.set_saver(true);
    // The reading that started it showed a pause: input from now on ends it.
    saver_armed_ = true;
}

// Without input the idle time grows by at least the time from the last good reading's answer to this
// reading's asking; less than that, or less than the last reading, means input came between them,
// however short.
std::optional<Ticker::IdleReading> Ticker::read_idle() {
    std::int64_t asked = now_ms();
    std::optional<double> idle = sources_.idle.seconds();
    if (!idle) return std::nullopt;
    bool input = last_idle_ && (*idle < last_idle_->seconds ||
                                *idle * 1000.0 < static_cast<double>(asked - last_idle_->answered_ms));
    last_idle_ = GoodIdleReading{*idle, now_ms()};
    return IdleReading{*idle, input};
}

// A saver started by hand while the user works must first see a pause, or the next movement of the
// mouse would end it at once.
void Ticker::end_saver_on_input(const IdleReading& reading) {
    if (saver_armed_ && reading.input_since_last) {
        saver_armed_ = false;
        effects_.set_saver(false);
        effects_.refresh_tray_menu();
    } else if (reading.seconds >= kSaverArmSeconds) {
        saver_armed_ = true;
    }
}

void Ticker::per_minute(std::int64_t now) {
    // Alarms due in the minute the program starts in do not ring: the first pass only looks.
    if (last_minute_ != -1) fire_alarm(now);
    apply_schedule(now);
    last_minute_ = now / 60'000;
}

void Ticker::fire_alarm(std::int64_t now) {
    LocalMinute at = local_minute(now);
    std::optional<Alarm> fired =
        with_lock(app_->settings, [&at](Settings& s) { return take_due_alarm(s.alarms, at); });
    if (!fired) return;
    effects_.notify(alarm_title(effects_.text("alarm"), *fired),
                    fired->label.empty() ? "Vellumtide" : fired->label);
    ring(*app_, effects_, "alarm", fired->label, fired->id);
    effects_.settings_changed();
}

void Ticker::apply_schedule(std::int64_t now) {
    Schedule schedule = with_lock(app_->settings, [](const Settings& s) { return s.schedule; });
    bool off = schedule_off(schedule, local_minute(now));
    if (last_minute_ != -1 && off == schedule_off_) return;
    with_lock(app_->rt, [off](Runtime& rt) { rt.off = off; });
    effects_.sync_mini_window();
    effects_.emit_state();
    schedule_off_ = off;
}

// Who needs the full-screen set: the idle start of the saver, the main window's monitor map, a face
// someone can see (a face the rule hid keeps its page shown) and, while a full-screen program is known,
// every face, since only the scan sees the end of the program that hides or dims them. Faces that other
// windows cover or a blanked display hides need no scan every two seconds: a full-screen program can
// only come to them with a change of sight (a window mapped, raised, moved or resized, as one made full
// screen is), and each such change brings one scan.
struct Ticker::FullscreenAudience {
    bool others = false;  // the idle saver, the main window shown
    bool faces = false;   // face windows, seen or not
    bool face_in_sight = false;

    bool watches(bool fullscreen_known) const {
        return others || face_in_sight || (faces && fullscreen_known);
    }
};

Ticker::FullscreenAudience Ticker::fullscreen_audience() {
    FullscreenAudience audience;
    audience.others = with_lock(app_->settings, [](const Settings& s) { return s.saver.enabled; }) ||
                      sources_.windows.is_visible(std::string(wins::kMainLabel));
    for (const std::string& label : sources_.windows.labels()) {
        if (!wins::is_face_label(label)) continue;
        audience.faces = true;
        if (sources_.windows.is_page_visible(label)) {
            audience.face_in_sight = true;
            break;
        }
    }
    return audience;
}

bool Ticker::sight_changed() {
    return !sight_changed_.exchange(true);
}

// The scan runs at once when someone comes to see its result, then at its turns while anyone does.
// Dragging a window over hidden faces changes the sight on every frame: those changes share a scan a
// tick, the later ones held to the next tick.
void Ticker::follow_fullscreen(bool due, std::int64_t now) {
    const bool sight = sight_changed_ && now - sight_scanned_ms_ >= kTick.count();
    sight_scan_held_ = sight_changed_ && !sight;
    if (sight) {
        sight_changed_ = false;  // before the scan, which then sees any change that sets it again
        sight_scanned_ms_ = now;
    }
    auto fullscreen_known = [this] {
        return with_lock(app_->rt, [](const Runtime& rt) { return !rt.fs.empty(); });
    };
    const FullscreenAudience audience = fullscreen_audience();
    if (audience.watches(fullscreen_known()) ? due || !fullscreen_watched_ : sight && audience.faces)
        scan_fullscreen();
    fullscreen_watched_ = audience.watches(fullscreen_known());
}

void Ticker::scan_fullscreen() {
    bool enabled = with_lock(app_->settings, [](const Settings& s) { return s.fullscreen.enabled; });
    std::vector<platform::ClientWindow> windows;
    if (enabled) windows = sources_.scan.client_windows();
    std::vector<MonitorInfo> monitors = wins::list_monitors(sources_.monitors);
    std::unordered_set<std::string> keys =
        covered_monitor_keys(covering_windows(windows, monitors, ::getpid()));
    bool changed = with_lock(app_->rt, [&keys](Runtime& rt) {
        if (rt.fs == keys) return false;
        rt.fs = keys;
        return true;
    });
    if (!changed) return;
    effects_.sync_clock_windows();
    effects_.sync_mini_window();
}

// A monitor Xwayland renamed takes its settings along first, so that the windows follow at once.
void Ticker::check_monitors() {
    std::vector<MonitorInfo> monitors = wins::list_monitors(sources_.monitors);
    bool carried = with_lock(app_->settings, [&](Settings& s) {
        return wins::carry_xwayland_settings(xwayland_, monitors, s.layout.monitors);
    });
    if (carried) effects_.settings_changed();
    std::string signature = monitor_signature(monitors);
    std::optional<std::string> previous =
        with_lock(app_->rt, [&signature](Runtime& rt) -> std::optional<std::string> {
            if (rt.monitor_sig == signature) return std::nullopt;
            return std::exchange(rt.monitor_sig, signature);
        });
    bool rearranged = previous && !previous->empty();
    if (!rearranged && !carried) return;
    effects_.sync_clock_windows();
    effects_.sync_mini_window();
    if (rearranged) effects_.emit_desk({{"t", "monitors"}});
}

// Holding is one request and releasing one more; nothing needs repeating to stay held.
void Ticker::keep_awake() {
    bool wanted = with_lock(app_->settings, [](const Settings& s) { return s.general.keep_awake; });
    bool off = with_lock(app_->rt, [](const Runtime& rt) { return rt.off; });
    bool hold = wanted && !off && wins::any_face_window(sources_.windows.labels());
    if (hold == awake_held_) return;
    if (hold) {
        sources_.keep_awake.hold();
    } else {
        sources_.keep_awake.release();
    }
    awake_held_ = hold;
}

void Ticker::release_keep_awake() {
    sources_.keep_awake.release();
}

void Ticker::autosave(std::int64_t now) {
    Settings copy = with_lock(app_->settings, [](const Settings& s) { return clone_settings(s); });
    // Against the last text that reached the disk, so a save that failed is tried again each turn.
    if (write_settings_file_if_changed(app_->dir, copy) != 0) effects_.settings_unsaved();
    bool signed_in = with_lock(app_->account, [](const Account& a) { return !a.token.empty(); });
    if (signed_in && copy.changed > copy.synced && now - copy.changed > kBackupQuietMs)
        effects_.start_backup();
}

void start_ticker_thread(Ticker& ticker, const Changes& changes) {
    start_named_thread("ticker", [&ticker, &changes] {
        auto started = std::chrono::steady_clock::now();
        std::uint64_t counted = 0;
        std::uint64_t seen = changes.count();
        while (true) {
            auto deadline = std::chrono::system_clock::now() + ticker.next_wait();
            if (changes.wait_until(seen, deadline)) ticker.look_again();
            // Counted before the pass: what the pass itself changes (a window built for a new
            // monitor, a ring) brings the next pass forward too.
            seen = changes.count();
            auto total = static_cast<std::uint64_t>((std::chrono::steady_clock::now() - started) / kTick);
            ticker.tick(static_cast<std::uint32_t>(total - std::exchange(counted, total)));
        }
    });
}

}  // namespace vt::feeds
