#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The persistent user settings: one plain value of section records, each field with its
// default next to it. Fields are declared in the order of the settings file.
namespace vt {

// The built-in faces, in the order the "next" action steps through them.
inline constexpr std::array<std::string_view, 13> BUILTIN_FACES = {
    "minimal", "flip", "analog", "aurora", "nixie", "word",  "swiss",
    "alarm",   "lcd",  "dots",   "sky",    "rings", "serif",
};

inline std::vector<bool> every_day() {
    return std::vector<bool>(7, true);
}

struct General {
    bool autostart = false;
    bool start_hidden = true;
    bool close_to_tray = true;
    bool keep_awake = true;
    std::string lang = "auto";  // "ko", "en"; anything else follows the system language
    bool tray_time = true;
    bool notify = true;
    bool show_on_alarm = true;
    bool auto_update = true;
    std::string theme = "system";
    bool operator==(const General&) const = default;
};

// One clock face: a built-in name, or "d:" and a design code.
struct Look {
    std::string face = "flip";
    std::string name;
    bool h24 = true;
    bool sec = true;
    bool date = true;
    std::string tz;  // empty: the computer's own zone
    bool operator==(const Look&) const = default;
};

struct MonitorCfg {
    std::string mode = "off";  // "off", "wallpaper", anything else: a full-screen clock
    bool same = true;          // use the global look
    Look look;
    bool operator==(const MonitorCfg&) const = default;
};

// Keyed by MonitorInfo::key; std::map keeps the keys in byte order.
using MonitorMap = std::map<std::string, MonitorCfg>;

struct Layout {
    bool on_start = true;
    MonitorMap monitors;
    bool operator==(const Layout&) const = default;
};

struct Mini {
    bool on = false;
    bool same = true;
    Look look;
    bool click_through = false;
    double opacity = 1.0;
    std::optional<std::int32_t> x;  // physical pixels; none: the window's default place
    std::optional<std::int32_t> y;
    std::optional<std::uint32_t> w;  // logical pixels; none: 340
    std::optional<std::uint32_t> h;  // logical pixels; none: 130
    bool operator==(const Mini&) const = default;
};

struct Fullscreen {
    bool enabled = true;
    std::string action = "hide";  // "hide", "dim", anything else: neither
    bool operator==(const Fullscreen&) const = default;
};

struct Schedule {
    bool enabled = false;
    std::string off = "00:00";
    std::string on = "07:00";
    std::vector<bool> days = every_day();  // Sunday first; a day past the end counts as set
    bool operator==(const Schedule&) const = default;
};

struct Saver {
    bool enabled = false;
    std::uint32_t idle_min = 10;  // 0 counts as 1
    bool same = true;
    Look look;
    bool operator==(const Saver&) const = default;
};

struct Widgets {
    bool sys = false;
    bool cpu = true;
    bool mem = true;
    bool battery = true;
    bool net = true;
    bool temp = false;
    bool media = false;
    std::string corner = "bl";    // "tl", "tr", "bl", "br"
    std::string scope = "clock";  // "all": also on the mini clock
    bool operator==(const Widgets&) const = default;
};

// Accelerator texts, each bound to the action of the same name; empty: no shortcut.
struct Shortcuts {
    std::string main = "CommandOrControl+Alt+C";
    std::string clocks = "CommandOrControl+Alt+F";
    std::string mini = "CommandOrControl+Alt+M";
    std::string pomo = "CommandOrControl+Alt+P";
    std::string timer = "CommandOrControl+Alt+T";
    std::string stop = "CommandOrControl+Alt+X";
    std::string next = "CommandOrControl+Alt+N";
    std::string saver = "CommandOrControl+Alt+S";
    bool operator==(const Shortcuts&) const = default;
};

struct Alarm {
    std::uint64_t id = 0;
    std::uint32_t h = 7;
    std::uint32_t m = 0;
    std::string label;
    bool on = true;
    std::vector<bool> days = every_day();  // Sunday first; no day set: rings once
    bool operator==(const Alarm&) const = default;
};

struct Timers {
    std::uint32_t pomo_work = 25;  // minutes; 0 counts as 1
    std::uint32_t pomo_break = 5;
    std::uint32_t pomo_long = 15;
    std::uint32_t pomo_rounds = 4;
    std::uint32_t timer_min = 10;
    bool sound = true;
    bool operator==(const Timers&) const = default;
};

struct Settings {
    General general;
    Look look;
    Layout layout;
    Mini mini;
    Fullscreen fullscreen;
    Schedule schedule;
    Saver saver;
    Widgets widgets;
    Shortcuts shortcuts;
    std::vector<Alarm> alarms;
    Timers timers;
    std::int64_t synced = 0;   // now_ms of the last backup push; 0 = never
    std::int64_t changed = 0;  // now_ms of the last apply_settings; 0 = never
    bool operator==(const Settings&) const = default;
};

// Fresh default values; each caller owns the result.
inline General default_general() {
    return {};
}
inline Look default_look() {
    return {};
}
inline Layout default_layout() {
    return {};
}
inline MonitorCfg default_monitor_cfg() {
    return {};
}
inline Mini default_mini() {
    return {};
}
inline Fullscreen default_fullscreen() {
    return {};
}
inline Schedule default_schedule() {
    return {};
}
inline Saver default_saver() {
    return {};
}
inline Widgets default_widgets() {
    return {};
}
inline Shortcuts default_shortcuts() {
    return {};
}
inline Alarm default_alarm() {
    return {};
}
inline Timers default_timers() {
    return {};
}
inline Settings default_settings() {
    return {};
}

// A deep copy: Settings holds only values, so the copy shares nothing with its source.
inline Settings clone_settings(const Settings& s) {
    return s;
}

}  // namespace vt
