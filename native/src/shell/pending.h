#pragma once
// Stand-ins for the parts of the program that later work provides: the face windows, the timers,
// the updater, and the background threads. Each does the least that keeps the rest of
// the program sound.

#include <atomic>

#include "shell/services.h"

namespace vt::shell {

// No clock, mini or screen-saver windows yet: syncing only publishes the state, and the screen
// saver can only be switched off.
class PendingFaceWindows final : public FaceWindows {
public:
    void attach(Shell& shell) { shell_ = &shell; }
    void sync_clock_windows() override;
    void sync_mini_window() override {}
    void set_saver(bool on) override;
    void push_face() override {}

private:
    Shell* shell_ = nullptr;
};

// Starts and stops the timer record; nothing rings yet.
class PendingTimers final : public Timers {
public:
    void attach(Shell& shell) { shell_ = &shell; }
    void start_timer(const std::string& kind, std::optional<std::uint32_t> minutes) override;
    void stop_timer() override;

private:
    Shell* shell_ = nullptr;
};

// No update service yet: no update is ever found.
class PendingUpdates {
public:
    TaskResult update_check() { return nlohmann::json(nullptr); }
    TaskResult update_install() { return nlohmann::json(nullptr); }
    void install_update() {}
};

// Of the ticker only its tooltip duty: the tray tooltip is refreshed at every new second.
class PendingBackground final : public Background {
public:
    void attach(Shell& shell) { shell_ = &shell; }
    void start() override;
    void release_keep_awake() override {}

private:
    Shell* shell_ = nullptr;
};

}  // namespace vt::shell
