#pragma once
// What the shell reaches besides the state: the desktop's services and the parts of the program
// that other concerns provide (face windows, timers, account and updates, background threads).

#include <atomic>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>

#include "platform/autostart.h"
#include "platform/bridge.h"
#include "platform/loop.h"
#include "platform/monitors.h"
#include "platform/notifier.h"
#include "platform/shortcuts.h"
#include "platform/tray.h"
#include "platform/window.h"
#include "shell/first_face.h"
#include "shell/press_gate.h"
#include "state/app.h"

namespace vt::shell {

// The clock, wallpaper, mini and screen-saver windows.
class FaceWindows {
public:
    virtual ~FaceWindows() = default;
    virtual void sync_clock_windows() = 0;  // ends with emit_state
    virtual void sync_mini_window() = 0;
    virtual void set_saver(bool on) = 0;
    virtual void push_face() = 0;
};

// The focus and countdown timers.
class Timers {
public:
    virtual ~Timers() = default;
    virtual void start_timer(const std::string& kind, std::optional<std::uint32_t> minutes) = 0;
    virtual void stop_timer() = 0;
};

// The product server and the updater. Each command reads its arguments first; these run on a
// worker thread and give the command's value or its error text.
using TaskResult = std::variant<nlohmann::json, std::string>;

class AccountTasks {
public:
    virtual ~AccountTasks() = default;
    virtual TaskResult auth_send(const std::string& email) = 0;
    virtual TaskResult auth_verify(const std::string& email, const std::string& code, bool agree) = 0;
    virtual TaskResult auth_nick(const std::string& nick) = 0;
    virtual TaskResult auth_logout() = 0;
    virtual TaskResult my_designs() = 0;
    virtual TaskResult sync_push() = 0;
    virtual TaskResult sync_pull() = 0;
    virtual TaskResult update_check() = 0;
    virtual TaskResult update_install() = 0;
    // The "update" action: installs a pending update, if any; the result is dropped.
    virtual void install_update() = 0;
    // Starts the periodic update check; setup calls it last.
    virtual void start_update_loop() = 0;
    // The autosave's backup: pushes the settings once on a thread of its own; the result is dropped.
    virtual void auto_sync_thread() = 0;
};

// The threads setup starts: ticker, metrics, media and the update loop.
class Background {
public:
    virtual ~Background() = default;
    virtual void start() = 0;
    // Lets the display sleep again; called as the program ends.
    virtual void release_keep_awake() = 0;
    // What the threads follow changed (face or main windows, settings, timers): they look again
    // now instead of at their next turn.
    virtual void notice_change() = 0;
    // What the desktop shows changed in a way the full-screen scan must look at now (any thread).
    virtual void notice_sight_change() = 0;
};

struct Os {
    platform::Loop& loop;
    platform::Windows& windows;
    platform::Bridge& bridge;
    platform::Monitors& monitors;
    platform::Tray& tray;
    platform::Shortcuts& shortcuts;
    platform::Autostart& autostart;
    platform::Notifier& notifier;
};

struct Parts {
    FaceWindows& faces;
    Timers& timers;
    AccountTasks& account;
    Background& background;
};

// The application handle of the shell: the state, the desktop and the other parts.
struct Shell {
    Shell(AppHandle state, Os desktop, Parts others) : app(std::move(state)), os(desktop), parts(others) {}

    AppHandle app;
    Os os;
    Parts parts;
    std::atomic<bool> tray_created = false;  // the icon "main" exists; set by setup
    Locked<std::string> tray_tooltip;        // the tooltip last given to the icon
    PressGate presses;
    FirstFace first_face;  // marked by the first face page that says hello
};

}  // namespace vt::shell
