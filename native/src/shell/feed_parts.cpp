/*
 * Implements the shell side of the feeds. ProgramFeedEffects forwards each feed request to the
 * shell's shared steps. FeedTimers hands timer starts and stops to the feeds together with the app
 * state. FeedThreads builds the ticker and the system figures, then starts the ticker, metrics and
 * media threads and the update loop. All of these threads are woken through one Changes object.
 */
#include "shell/feed_parts.h"

#include "feeds/timers.h"
#include "shell/effects.h"
#include "shell/texts.h"
#include "shell/tray.h"

namespace vt::shell {

std::string ProgramFeedEffects::text(std::string_view key) {
    // The language is read on each call, so the texts follow a language change at once.
    std::string lang = with_lock(shell_.app->settings, [](const Settings& s) { return s.general.lang; });
    return tr(ui_lang(lang), key);
}

// A notification daemon that is slow to answer must not hold up the ticker.
void ProgramFeedEffects::notify(const std::string& title, const std::string& body) {
    // Only the two strings are copied into the task. The Shell is captured by reference and must
    // outlive it.
    Shell& program = shell_;
    program.os.loop.run_in_pool([&program, title, body] { shell::notify(program, title, body); });
}

void ProgramFeedEffects::emit_state() {
    shell::emit_state(shell_);
}

void ProgramFeedEffects::emit_desk(const nlohmann::json& payload) {
    shell::emit_desk(shell_, payload);
}

void ProgramFeedEffects::show_main_window() {
    shell::show_main_window(shell_, true);
}

void ProgramFeedEffects::refresh_tray_tooltip() {
    shell::refresh_tray_tooltip(shell_);
}

void ProgramFeedEffects::refresh_tray_menu() {
    shell::refresh_tray_menu(shell_);
}

void ProgramFeedEffects::settings_changed() {
    shell::settings_changed(shell_);
}

void ProgramFeedEffects::start_backup() {
    shell_.parts.account.auto_sync_thread();
}

void ProgramFeedEffects::settings_unsaved() {
    shell::tell_unsaved_settings(shell_);
}

void FeedTimers::start_timer(const std::string& kind, std::optional<std::uint32_t> minutes) {
    feeds::start_timer(*shell_->app, *effects_, kind, minutes);
}

void FeedTimers::stop_timer() {
    feeds::stop_timer(*shell_->app, *effects_);
}

void FeedThreads::start() {
    Shell& shell = *shell_;
    // The ticker is fully built before started_ticker_ is set and its thread started, so
    // notice_sight_change never sees a half-made ticker.
    ticker_ = std::make_unique<feeds::Ticker>(
        shell.app, *effects_,
        feeds::TickerSources{shell.os.windows, shell.os.monitors, sources_.idle, sources_.idle_inhibits,
                             sources_.keep_awake, sources_.scan});
    figures_ = std::make_unique<feeds::SystemFigures>(sources_.metrics);
    // A monitor change notifies changes_, the object every feed thread here is started with.
    shell.os.monitors.on_change([this] { changes_.notify(); });
    started_ticker_ = ticker_.get();
    feeds::start_ticker_thread(*ticker_, changes_);
    feeds::start_metrics_thread(shell.app, shell.os.windows, *figures_, *effects_, changes_);
    feeds::start_media_thread(shell.app, shell.os.windows, sources_.media, media_reporter_, *effects_,
                              changes_);
    shell.parts.account.start_update_loop();
}

// Before its start the ticker has not looked yet: it starts as if the sight had just changed.
void FeedThreads::notice_sight_change() {
    feeds::Ticker* ticker = started_ticker_.load();
    // With no ticker yet it always notifies. Afterwards it notifies only when sight_changed
    // reports true.
    if (!ticker || ticker->sight_changed()) changes_.notify();
}

void FeedThreads::release_keep_awake() {
    // ticker_ is null before start(), so this does nothing then.
    if (ticker_) ticker_->release_keep_awake();
}

}  // namespace vt::shell
