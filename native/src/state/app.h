#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "state/records.h"
#include "state/settings.h"

// The one shared state value of the core. Each part but the folder sits behind its own lock;
// a user takes one lock, copies or changes what it needs and releases it before working.
namespace vt {

// A value reachable only while its mutex is held.
template <class T>
class Locked {
public:
    Locked() = default;
    explicit Locked(T value) : value_(std::move(value)) {}
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

    // Runs fn with the value under the lock and returns fn's result by value, so nothing
    // that refers into the value outlives the hold.
    template <class Fn>
    auto with_lock(Fn&& fn) -> std::decay_t<std::invoke_result_t<Fn, T&>> {
        std::lock_guard hold(mutex_);
        return std::forward<Fn>(fn)(value_);
    }

private:
    std::mutex mutex_;
    T value_{};
};

template <class T, class Fn>
auto with_lock(Locked<T>& part, Fn&& fn) {
    return part.with_lock(std::forward<Fn>(fn));
}

// Runtime flags and records; never saved.
struct Runtime {
    bool clocks = true;                  // the per-monitor clock windows are on
    bool saver = false;                  // the screen-saver windows are up
    bool off = false;                    // the schedule's off period is in force
    std::unordered_set<std::string> fs;  // keys of monitors showing a full-screen program
    std::optional<TimerState> timer;
    std::optional<RingState> ringing;
    std::optional<std::string> update;                  // version found by the last successful check
    std::optional<std::string> never_came_up;           // removed at this start, also when not saved
    std::unordered_map<std::string, std::string> urls;  // window label -> last page address
    std::string monitor_sig;                            // monitor layout seen at the ticker's last check
    bool quitting = false;
};

using ShortcutActions = std::unordered_map<std::uint32_t, std::string>;  // shortcut id -> action

struct App {
    App(std::filesystem::path dir, Settings settings, Account account);

    const std::filesystem::path dir;  // holds "settings.json" and "account.json"
    Locked<Settings> settings;
    Locked<Runtime> rt;
    Locked<Account> account;
    Locked<ShortcutActions> shortcut_actions;
};

using AppHandle = std::shared_ptr<App>;

// The state as setup builds it: the runtime block starts with clocks = layout.on_start.
AppHandle make_app(std::filesystem::path dir, Settings settings, Account account);

}  // namespace vt
