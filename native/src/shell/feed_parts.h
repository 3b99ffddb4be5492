/*
 * Declares the shell's implementations of the feeds' seams. FeedTimers and FeedThreads are built
 * first and bound to the Shell later with attach, which also makes each one's own
 * ProgramFeedEffects. start, start_timer and stop_timer dereference shell_ and effects_, so attach
 * must come before them. FeedSources bundles the platform sources the threads read.
 */
#pragma once
// The timers, the ticker and the feeds, put to work for the shell.

#include <atomic>
#include <memory>

#include "feeds/effects.h"
#include "feeds/media.h"
#include "feeds/metrics.h"
#include "feeds/ticker.h"
#include "platform/fullscreen_scan.h"
#include "platform/idle.h"
#include "platform/media.h"
#include "platform/metrics.h"
#include "shell/services.h"

namespace vt::shell {

// What the feeds ask of the program, done the shell's way.
class ProgramFeedEffects final : public feeds::FeedEffects {
public:
    // Holds the Shell by reference, so it must not outlive it. Each override is a single
    // forwarding call.
    explicit ProgramFeedEffects(Shell& shell) : shell_(shell) {}
    std::string text(std::string_view key) override;
    void notify(const std::string& title, const std::string& body) override;
    void emit_state() override;
    void emit_desk(const nlohmann::json& payload) override;
    void show_main_window() override;
    void refresh_tray_tooltip() override;
    void refresh_tray_menu() override;
    void sync_clock_windows() override { shell_.parts.faces.sync_clock_windows(); }
    void sync_mini_window() override { shell_.parts.faces.sync_mini_window(); }
    void set_saver(bool on) override { shell_.parts.faces.set_saver(on); }
    void settings_changed() override;
    void start_backup() override;
    void settings_unsaved() override;

private:
    Shell& shell_;
};

class FeedTimers final : public Timers {
public:
    // shell_ is assigned inside the argument, so it is set before the effects are built from the
    // same shell.
    void attach(Shell& shell) { effects_ = std::make_unique<ProgramFeedEffects>(*(shell_ = &shell)); }
    void start_timer(const std::string& kind, std::optional<std::uint32_t> minutes) override;
    void stop_timer() override;

private:
    Shell* shell_ = nullptr;
    std::unique_ptr<ProgramFeedEffects> effects_;
};

// References only: FeedThreads copies this struct, so the platform objects must outlive it.
struct FeedSources {
    platform::Idle& idle;
    platform::IdleInhibits& idle_inhibits;
    platform::KeepAwake& keep_awake;
    platform::FullscreenScan& scan;
    platform::Metrics& metrics;
    platform::Media& media;
};

// The ticker, metrics and media threads, then the update loop.
class FeedThreads final : public Background {
public:
    explicit FeedThreads(FeedSources sources) : sources_(sources) {}
    void attach(Shell& shell) { effects_ = std::make_unique<ProgramFeedEffects>(*(shell_ = &shell)); }
    void start() override;
    void release_keep_awake() override;
    void notice_change() override { changes_.notify(); }
    void notice_sight_change() override;

private:
    FeedSources sources_;
    // The one wake-up object given to the ticker, metrics and media threads. notice_change,
    // monitor changes and notice_sight_change all notify it.
    feeds::Changes changes_;
    Shell* shell_ = nullptr;
    std::unique_ptr<ProgramFeedEffects> effects_;
    std::unique_ptr<feeds::Ticker> ticker_;
    // Read atomically by notice_sight_change, so a call racing start sees either null or the
    // finished ticker.
    std::atomic<feeds::Ticker*> started_ticker_ = nullptr;  // ticker_ once start() made it
    std::unique_ptr<feeds::SystemFigures> figures_;
    feeds::MediaReporter media_reporter_;
};

}  // namespace vt::shell
