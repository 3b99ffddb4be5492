#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Plain records that the state holds for the windows, timers and account code.
namespace vt {

// The running focus or countdown timer.
struct TimerState {
    std::string kind;   // "pomo" or "timer"
    std::string phase;  // "work", "break" or "long"
    std::uint32_t round = 1;
    std::int64_t end = 0;    // now_ms at which the running phase ends
    std::int64_t left = 0;   // ms left, meaningful while paused
    std::int64_t total = 0;  // the phase's length in ms
    bool paused = false;
    bool operator==(const TimerState&) const = default;
};

// What is ringing now.
struct RingState {
    std::string kind;  // "timer" or "alarm"
    std::string label;
    std::uint64_t id = 0;    // the alarm's id, 0 for the countdown timer
    std::int64_t since = 0;  // now_ms at which the ringing began
    bool operator==(const RingState&) const = default;
};

// One monitor as the monitor list reports it.
struct MonitorInfo {
    std::string key;    // name, or name + "#" + (k + 1) for the k-th repeat of a name
    std::string label;  // "m" + position in list order
    std::string name;
    std::int32_t x = 0;  // physical pixels, top-left corner
    std::int32_t y = 0;
    std::uint32_t w = 0;
    std::uint32_t h = 0;
    double scale = 1.0;
    bool primary = false;
    std::string xwayland_output{};  // Xwayland's numbered name for it ("XWAYLAND1"); empty elsewhere
    bool operator==(const MonitorInfo&) const = default;
};

// The signed-in session; an empty token means signed out.
struct Account {
    std::string token;
    std::string email;
    std::optional<std::string> nick;
    bool operator==(const Account&) const = default;
};

}  // namespace vt
