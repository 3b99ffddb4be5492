#pragma once
// What the tray menu and tooltip say, computed from copies of the state.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "platform/tray.h"

namespace vt::shell {

struct TrayMenuState {
    std::string lang;  // "ko" or "en"
    bool clocks = false;
    bool mini_on = false;
    bool click_through = false;
    std::uint32_t timer_min = 10;
    std::optional<std::string> update;  // pending version
};

// open | clocks, mini, through | timers (pomo, timer, pause, stop), next, saver | [update], quit.
std::vector<platform::MenuEntry> tray_menu(const TrayMenuState& state);

struct TooltipTimer {
    std::string kind;   // "pomo" or "timer"
    std::string phase;  // "work", "break", "long"
    std::int64_t end = 0;
    std::int64_t left = 0;
    bool paused = false;
};

// "Vellumtide · " and the local time (`local`, 24- or 12-hour) or, with a timer, its mark and the
// time left against `now_ms`, rounded up to whole seconds.
std::string tray_tooltip(bool h24, const std::optional<TooltipTimer>& timer, std::int64_t now_ms,
                         const std::tm& local);

}  // namespace vt::shell
